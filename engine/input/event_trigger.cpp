/*
 * Stores trigger entries in order and calls them by kind: Fire copies all matching callbacks
 * first, then runs the copies, so a change made by one takes effect at the next event.
 */
#include "engine/input/event_trigger.h"

#include <algorithm>

namespace engine {

// An empty callback still adds an entry, with no calls in it.
void EventTrigger::Add(EventTriggerType type, Callback callback) {
  Entry entry{type, {}};
  if (callback) entry.callback.push_back(std::move(callback));
  triggers_.push_back(std::move(entry));
}

bool EventTrigger::RemoveFirst(EventTriggerType type) {
  auto it = std::find_if(triggers_.begin(), triggers_.end(), [type](const Entry& e) { return e.eventID == type; });
  if (it == triggers_.end()) return false;
  triggers_.erase(it);
  return true;
}

void EventTrigger::Fire(EventTriggerType type, BaseEventData& data) {
  // A callback may change the list.
  std::vector<Callback> calls;
  for (const auto& e : triggers_) {
    if (e.eventID != type) continue;
    calls.insert(calls.end(), e.callback.begin(), e.callback.end());
  }
  for (auto& call : calls) {
    if (call) call(data);
  }
}

}  // namespace engine
