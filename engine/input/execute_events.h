#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace engine {

// Hands an event to the components of an object that handle it.
class ExecuteEvents {
 public:
  // Whether `object` has a live component deriving from Handler.
  template <typename Handler>
  static bool CanHandle(const GameObject* object) {
    if (!object || !object->activeInHierarchy()) return false;
    for (const auto& c : object->components()) {
      if (c->isActiveAndEnabled() && dynamic_cast<Handler*>(c.get())) return true;
    }
    return false;
  }

  // Calls `call` on every live Handler of `object`; false when it had none.
  template <typename Handler, typename Call>
  static bool Execute(GameObject* object, Call&& call) {
    if (!object) return false;
    std::vector<Handler*> handlers;
    for (const auto& c : object->components()) {
      if (!c->isActiveAndEnabled()) continue;
      if (auto* h = dynamic_cast<Handler*>(c.get())) handlers.push_back(h);
    }
    // Snapshot: a handler may add or remove components.
    for (Handler* h : handlers) call(*h);
    return !handlers.empty();
  }

  // The first object from `start` up its parent chain that handles the event.
  template <typename Handler>
  static GameObject* GetEventHandler(GameObject* start) {
    for (GameObject* o = start; o; o = o->parent()) {
      if (CanHandle<Handler>(o)) return o;
    }
    return nullptr;
  }

  // Executes on the first handler up the chain; returns that object or null.
  template <typename Handler, typename Call>
  static GameObject* ExecuteHierarchy(GameObject* start, Call&& call) {
    GameObject* target = GetEventHandler<Handler>(start);
    if (target) Execute<Handler>(target, call);
    return target;
  }
};

}  // namespace engine
