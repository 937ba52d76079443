#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/input/event_handlers.h"
#include "engine/routine/routine.h"

namespace ui {

// Turns the engine's pointer events on its object into gestures: click (swallowed after a
// drag or hold on widgets that can be dragged or held), double click, press (held 0.25 s),
// long press (held 0.2 s, then every frame), and the plain events. Times are game time.
class ZoEventTrigger : public engine::Component,
                       public engine::PointerClickHandler,
                       public engine::PointerDownHandler,
                       public engine::PointerEnterHandler,
                       public engine::PointerExitHandler,
                       public engine::PointerUpHandler,
                       public engine::SelectHandler,
                       public engine::UpdateSelectedHandler,
                       public engine::BeginDragHandler,
                       public engine::DragHandler,
                       public engine::EndDragHandler,
                       public engine::DropHandler {
 public:
  using PointerHandler = std::function<void(engine::PointerEventData&)>;
  using BaseHandler = std::function<void(engine::BaseEventData&)>;

  static constexpr float kDoubleClickSeconds = 0.3f;
  static constexpr float kPressSeconds = 0.25f;
  static constexpr float kLongPressSeconds = 0.2f;

  PointerHandler onClick, onDoubleClick, onDown, onEnter, onExit, onUp, onBeginDrag, onDrag, onEndDrag, onDrop,
      onLongPress, onPress;
  BaseHandler onSelect, onUpdateSelect;
  int clickCount = 0;
  float clickTime = 0;
  bool isDrag = false;
  engine::PointerEventData tempData;

  // The object's trigger, added if it has none.
  static ZoEventTrigger* Get(engine::GameObject* go);

  void OnPointerClick(engine::PointerEventData& data) override;
  void OnPointerDown(engine::PointerEventData& data) override;
  void OnPointerEnter(engine::PointerEventData& data) override;
  void OnPointerExit(engine::PointerEventData& data) override;
  void OnPointerUp(engine::PointerEventData& data) override;
  void OnSelect(engine::BaseEventData& data) override;
  void OnUpdateSelected(engine::BaseEventData& data) override;
  void OnBeginDrag(engine::PointerEventData& data) override;
  void OnDrag(engine::PointerEventData& data) override;
  void OnEndDrag(engine::PointerEventData& data) override;
  void OnDrop(engine::PointerEventData& data) override;

 protected:
  void Start() override;

 private:
  void DoubleClickTest();
  engine::Routine LongPressWatcher();
  engine::Routine PressWatcher();
  void StopWatchers();

  std::int64_t longPressWatcher_ = 0;
  std::int64_t pressWatcher_ = 0;
};

}  // namespace ui
