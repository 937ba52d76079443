/*
 * Receives the engine's pointer and selection events and passes them to whichever handlers are
 * set. A press starts a watcher routine for each hold gesture that has a handler; release stops
 * them. Drags and fired holds both set isDrag, which the click handler reads to tell a plain click
 * from the end of a longer gesture.
 */
#include "client/ui/zo_event_trigger.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/routine/routines.h"
#include "engine/ui/graphic.h"

namespace ui {

ZoEventTrigger* ZoEventTrigger::Get(engine::GameObject* go) {
  if (!go) return nullptr;
  if (auto* trigger = go->GetComponent<ZoEventTrigger>()) return trigger;
  return go->AddComponent<ZoEventTrigger>();
}

void ZoEventTrigger::Start() {
  // Pointer events reach only graphics that are raycast targets, so the widget's own graphic is
  // made one.
  if (auto* graphic = gameObject()->GetComponent<engine::Graphic>()) graphic->SetRaycastTarget(true);
}

void ZoEventTrigger::OnPointerDown(engine::PointerEventData& data) {
  // The watchers fire in later frames, when the event's own data may be gone, so they pass on this
  // copy.
  tempData = data;
  // Ends watchers left from an earlier press, so that no two of a kind run at once.
  StopWatchers();
  if (onLongPress) longPressWatcher_ = engine::Routines::Start(LongPressWatcher(), this);
  if (onPress) pressWatcher_ = engine::Routines::Start(PressWatcher(), this);
  if (onDown) onDown(data);
  isDrag = false;
}

void ZoEventTrigger::OnPointerUp(engine::PointerEventData& data) {
  StopWatchers();
  if (onUp) onUp(data);
}

void ZoEventTrigger::OnPointerClick(engine::PointerEventData& data) {
  if (onDoubleClick) DoubleClickTest();
  if (!onClick) return;
  // Swallows the click only if the widget has a drag or hold handler; on a click-only widget a
  // slight drag still clicks.
  if (isDrag && (onDrag || onPress || onLongPress)) return;
  onClick(data);
}

void ZoEventTrigger::DoubleClickTest() {
  const float now = engine::Time::time();
  ++clickCount;
  // Clicks at 1.0 s and 1.2 s are 0.2 s apart and reach count 2, so the second fires. The count
  // drops to 0, and a third at 1.3 s only starts a new pair.
  if (now - clickTime < kDoubleClickSeconds && clickCount > 1) {
    onDoubleClick(tempData);
    clickCount = 0;
  } else {
    clickCount = 1;
  }
  clickTime = now;
}

void ZoEventTrigger::OnDrag(engine::PointerEventData& data) {
  isDrag = true;
  if (onDrag) onDrag(data);
}

void ZoEventTrigger::OnPointerEnter(engine::PointerEventData& data) {
  if (onEnter) onEnter(data);
}
void ZoEventTrigger::OnPointerExit(engine::PointerEventData& data) {
  if (onExit) onExit(data);
}
void ZoEventTrigger::OnSelect(engine::BaseEventData& data) {
  if (onSelect) onSelect(data);
}
void ZoEventTrigger::OnUpdateSelected(engine::BaseEventData& data) {
  if (onUpdateSelect) onUpdateSelect(data);
}
void ZoEventTrigger::OnBeginDrag(engine::PointerEventData& data) {
  if (onBeginDrag) onBeginDrag(data);
}
void ZoEventTrigger::OnEndDrag(engine::PointerEventData& data) {
  if (onEndDrag) onEndDrag(data);
}
void ZoEventTrigger::OnDrop(engine::PointerEventData& data) {
  if (onDrop) onDrop(data);
}

engine::Routine ZoEventTrigger::LongPressWatcher() {
  const float start = engine::Time::time();
  bool fired = false;
  while (true) {
    // After the first firing the handler runs once per frame until StopWatchers ends the routine.
    if (fired) {
      if (onLongPress) onLongPress(tempData);
    } else if (engine::Time::time() - start > kLongPressSeconds) {
      isDrag = true;
      fired = true;
      if (onLongPress) onLongPress(tempData);
    }
    co_await engine::NextFrame{};
  }
}

engine::Routine ZoEventTrigger::PressWatcher() {
  const float start = engine::Time::time();
  while (engine::Time::time() - start <= kPressSeconds) co_await engine::NextFrame{};
  // This routine ends by itself, so its id is cleared first and StopWatchers will not try to stop
  // it later.
  pressWatcher_ = 0;
  isDrag = true;
  if (onPress) onPress(tempData);
}

void ZoEventTrigger::StopWatchers() {
  if (longPressWatcher_) engine::Routines::Stop(longPressWatcher_);
  if (pressWatcher_) engine::Routines::Stop(pressWatcher_);
  longPressWatcher_ = pressWatcher_ = 0;
}

}  // namespace ui
