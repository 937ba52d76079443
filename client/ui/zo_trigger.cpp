/*
 * Registers handlers on a widget in two ways. The gesture calls go through Set, which finds or
 * adds the object's ZoEventTrigger and overwrites one of its slots. AddEvent and RemoveEvent work
 * on the engine's EventTrigger instead, where several handlers of one kind can stand side by side.
 */
#include "client/ui/zo_trigger.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/event_trigger.h"

namespace ui {
namespace {

using Slot = ZoEventTrigger::PointerHandler ZoEventTrigger::*;

// The member pointer names the slot to write, so one function serves all the gestures. A null
// object is ignored, because Get returns null for it.
void Set(engine::GameObject* go, Slot slot, ZoTrigger::Fn fn) {
  auto* trigger = ZoEventTrigger::Get(go);
  if (!trigger) return;
  // The slot holds this wrapper even when fn is empty, so ZoEventTrigger sees it as set. To clear
  // a slot, assign nullptr to the trigger's field directly.
  trigger->*slot = [fn = std::move(fn)](engine::PointerEventData& data) {
    if (fn) fn(data);
  };
}

}  // namespace

void ZoTrigger::Click(engine::GameObject* go, Fn fn) { Set(go, &ZoEventTrigger::onClick, std::move(fn)); }
void ZoTrigger::DoubleClick(engine::GameObject* go, Fn fn) { Set(go, &ZoEventTrigger::onDoubleClick, std::move(fn)); }
void ZoTrigger::Press(engine::GameObject* go, Fn fn) { Set(go, &ZoEventTrigger::onPress, std::move(fn)); }
void ZoTrigger::LongPress(engine::GameObject* go, Fn fn) { Set(go, &ZoEventTrigger::onLongPress, std::move(fn)); }
void ZoTrigger::PointerDown(engine::GameObject* go, Fn fn) { Set(go, &ZoEventTrigger::onDown, std::move(fn)); }
void ZoTrigger::PointerUp(engine::GameObject* go, Fn fn) { Set(go, &ZoEventTrigger::onUp, std::move(fn)); }
void ZoTrigger::PointerEnter(engine::GameObject* go, Fn fn) { Set(go, &ZoEventTrigger::onEnter, std::move(fn)); }
void ZoTrigger::PointerExit(engine::GameObject* go, Fn fn) { Set(go, &ZoEventTrigger::onExit, std::move(fn)); }
void ZoTrigger::BeginDrag(engine::GameObject* go, Fn fn) { Set(go, &ZoEventTrigger::onBeginDrag, std::move(fn)); }
void ZoTrigger::Drag(engine::GameObject* go, Fn fn) { Set(go, &ZoEventTrigger::onDrag, std::move(fn)); }
void ZoTrigger::EndDrag(engine::GameObject* go, Fn fn) { Set(go, &ZoEventTrigger::onEndDrag, std::move(fn)); }
void ZoTrigger::AddDrop(engine::GameObject* go, Fn fn) { Set(go, &ZoEventTrigger::onDrop, std::move(fn)); }

void ZoTrigger::AddEvent(engine::GameObject* go, int type, ZoEventTrigger::BaseHandler fn) {
  if (!go) return;
  auto* list = go->GetComponent<engine::EventTrigger>();
  if (!list) list = go->AddComponent<engine::EventTrigger>();
  // Adds to the list rather than replacing, so adding twice means that both handlers run.
  list->Add(static_cast<engine::EventTriggerType>(type), [fn = std::move(fn)](engine::BaseEventData& data) {
    if (fn) fn(data);
  });
}

void ZoTrigger::RemoveEvent(engine::GameObject* go, int type) {
  auto* list = go ? go->GetComponent<engine::EventTrigger>() : nullptr;
  if (!list) {
    engine::Log::Error("cant remove event {} comp is not exist", type);
    return;
  }
  // Takes away one handler of this kind, the first; others of the same kind stay.
  list->RemoveFirst(static_cast<engine::EventTriggerType>(type));
}

}  // namespace ui
