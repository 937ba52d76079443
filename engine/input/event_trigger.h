/*
 * Lets plain callbacks listen to events without a handler class of their own. The event system
 * finds the component through its handler bases; each override passes its event to Fire under the
 * matching kind, and Fire calls the entries stored for it. Because the class derives from all
 * these handlers, an enabled trigger on an active object stops the search up the parent chain for
 * each of their events, even where it holds no entry for that kind.
 */
#pragma once

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/input/event_handlers.h"

namespace engine {

// The event kinds of the generic trigger list, with their fixed numbers.
enum class EventTriggerType {
  // Entries may be made from the bare number by a cast, so a renumbering would make them fire on
  // other events.
  PointerEnter = 0,
  PointerExit = 1,
  PointerDown = 2,
  PointerUp = 3,
  PointerClick = 4,
  Drag = 5,
  Drop = 6,
  Scroll = 7,
  UpdateSelected = 8,
  Select = 9,
  Deselect = 10,
  Move = 11,
  InitializePotentialDrag = 12,
  BeginDrag = 13,
  EndDrag = 14,
  Submit = 15,
  Cancel = 16,
};

// A list of (event kind, callbacks) entries on an object; every entry of the kind that
// arrives is called, in list order.
class EventTrigger : public Component,
                     public PointerEnterHandler,
                     public PointerExitHandler,
                     public PointerDownHandler,
                     public PointerUpHandler,
                     public PointerClickHandler,
                     public InitializePotentialDragHandler,
                     public BeginDragHandler,
                     public DragHandler,
                     public EndDragHandler,
                     public DropHandler,
                     public ScrollHandler,
                     public SelectHandler,
                     public DeselectHandler,
                     public UpdateSelectedHandler {
 public:
  using Callback = std::function<void(BaseEventData&)>;
  struct Entry {
    EventTriggerType eventID;
    // One entry may hold several callbacks, called in this order; empty ones are skipped.
    std::vector<Callback> callback;
  };

  // Open to change by the caller; Fire reads the list afresh for each event.
  std::vector<Entry>& triggers() { return triggers_; }
  void Add(EventTriggerType type, Callback callback);
  // Removes the first entry of that kind; false when there is none.
  bool RemoveFirst(EventTriggerType type);

  // Pointer events reach the callbacks as the base type, so one that needs pointer fields must
  // cast.
  void OnPointerEnter(PointerEventData& d) override { Fire(EventTriggerType::PointerEnter, d); }
  void OnPointerExit(PointerEventData& d) override { Fire(EventTriggerType::PointerExit, d); }
  void OnPointerDown(PointerEventData& d) override { Fire(EventTriggerType::PointerDown, d); }
  void OnPointerUp(PointerEventData& d) override { Fire(EventTriggerType::PointerUp, d); }
  void OnPointerClick(PointerEventData& d) override { Fire(EventTriggerType::PointerClick, d); }
  void OnInitializePotentialDrag(PointerEventData& d) override { Fire(EventTriggerType::InitializePotentialDrag, d); }
  void OnBeginDrag(PointerEventData& d) override { Fire(EventTriggerType::BeginDrag, d); }
  void OnDrag(PointerEventData& d) override { Fire(EventTriggerType::Drag, d); }
  void OnEndDrag(PointerEventData& d) override { Fire(EventTriggerType::EndDrag, d); }
  void OnDrop(PointerEventData& d) override { Fire(EventTriggerType::Drop, d); }
  void OnScroll(PointerEventData& d) override { Fire(EventTriggerType::Scroll, d); }
  void OnSelect(BaseEventData& d) override { Fire(EventTriggerType::Select, d); }
  void OnDeselect(BaseEventData& d) override { Fire(EventTriggerType::Deselect, d); }
  void OnUpdateSelected(BaseEventData& d) override { Fire(EventTriggerType::UpdateSelected, d); }

 private:
  void Fire(EventTriggerType type, BaseEventData& data);
  std::vector<Entry> triggers_;
};

}  // namespace engine
