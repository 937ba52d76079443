#pragma once

#include "engine/input/pointer_event_data.h"

namespace engine {

// A component receives an event by deriving from its handler. The event system hands each
// event to the first object up the parent chain that has a live handler for it, and there to
// every such component; enter and exit go to each object entered or left.
struct PointerEnterHandler {
  virtual ~PointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& data) = 0;
};
struct PointerExitHandler {
  virtual ~PointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& data) = 0;
};
struct PointerDownHandler {
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& data) = 0;
};
struct PointerUpHandler {
  virtual ~PointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& data) = 0;
};
struct PointerClickHandler {
  virtual ~PointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& data) = 0;
};
struct InitializePotentialDragHandler {
  virtual ~InitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
struct BeginDragHandler {
  virtual ~BeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& data) = 0;
};
struct DragHandler {
  virtual ~DragHandler() = default;
  virtual void OnDrag(PointerEventData& data) = 0;
};
struct EndDragHandler {
  virtual ~EndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& data) = 0;
};
struct DropHandler {
  virtual ~DropHandler() = default;
  virtual void OnDrop(PointerEventData& data) = 0;
};
struct ScrollHandler {
  virtual ~ScrollHandler() = default;
  virtual void OnScroll(PointerEventData& data) = 0;
};
struct SelectHandler {
  virtual ~SelectHandler() = default;
  virtual void OnSelect(BaseEventData& data) = 0;
};
struct DeselectHandler {
  virtual ~DeselectHandler() = default;
  virtual void OnDeselect(BaseEventData& data) = 0;
};
// Called every frame on the selected object.
struct UpdateSelectedHandler {
  virtual ~UpdateSelectedHandler() = default;
  virtual void OnUpdateSelected(BaseEventData& data) = 0;
};
// Typed text and editing keys, for the selected object.
struct TextInputHandler {
  virtual ~TextInputHandler() = default;
  virtual void OnTextInput(const std::string& text) = 0;
  virtual void OnKey(KeyCode key) = 0;
};

}  // namespace engine
