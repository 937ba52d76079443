#pragma once

#include "client/ui/zo_event_trigger.h"

namespace engine {
class GameObject;
}

namespace ui {

// Attaches gesture handlers to a widget; each call sets (replaces) one handler of the
// object's ZoEventTrigger, adding the trigger on first use.
struct ZoTrigger {
  using Fn = ZoEventTrigger::PointerHandler;

  static void Click(engine::GameObject* go, Fn fn);
  static void DoubleClick(engine::GameObject* go, Fn fn);
  static void Press(engine::GameObject* go, Fn fn);
  static void LongPress(engine::GameObject* go, Fn fn);
  static void PointerDown(engine::GameObject* go, Fn fn);
  static void PointerUp(engine::GameObject* go, Fn fn);
  static void PointerEnter(engine::GameObject* go, Fn fn);
  static void PointerExit(engine::GameObject* go, Fn fn);
  static void BeginDrag(engine::GameObject* go, Fn fn);
  static void Drag(engine::GameObject* go, Fn fn);
  static void EndDrag(engine::GameObject* go, Fn fn);
  static void AddDrop(engine::GameObject* go, Fn fn);

  // On the engine's generic event-trigger list of `go`, by event-kind number.
  static void AddEvent(engine::GameObject* go, int type, ZoEventTrigger::BaseHandler fn);
  static void RemoveEvent(engine::GameObject* go, int type);
};

}  // namespace ui
