/*
 * Keeps a handler list for each event name in one static map and calls the handlers in the
 * caller's thread. A change to a list builds a new vector and swaps the shared pointer, while a
 * dispatch holds its own pointer to the vector it began with. Neither the map nor the pointers are
 * guarded by a lock, so calls must not overlap between threads.
 */
#include "client/foundation/event_system.h"

#include <algorithm>

#include "engine/core/reset_registry.h"

namespace foundation {

void EventImpl::Add(const EventDispatcher& handler) {
  auto next = std::make_shared<List>(handlers_ ? *handlers_ : List{});
  next->push_back(handler);
  handlers_ = std::move(next);
}

void EventImpl::Remove(const EventDispatcher& handler) {
  if (!handlers_) return;
  auto found = std::find(handlers_->rbegin(), handlers_->rend(), handler);
  if (found == handlers_->rend()) return;
  auto next = std::make_shared<List>(*handlers_);
  // For handlers [a, b, a] and a search for a, `found` is the last a; its distance to rend is 3,
  // so index 2 is erased.
  next->erase(next->begin() + (std::distance(found, handlers_->rend()) - 1));
  handlers_ = std::move(next);
}

void EventImpl::Execute(const std::string& eventName, const std::any& data) const {
  // Holds the vector alive when a handler replaces or disposes the list while the loop runs.
  auto snapshot = handlers_;
  if (!snapshot) return;
  EventParams params{eventName, data};
  for (const auto& handler : *snapshot) handler(params);
}

void EventImpl::Dispose() { handlers_.reset(); }

std::map<std::string, EventImpl>& EventSystem::event_dict() {
  // Built at first use, so a listener added during another file's static initialisation finds it
  // ready.
  static std::map<std::string, EventImpl> dict;
  return dict;
}

void EventSystem::AddListener(const std::string& eventName, const EventDispatcher& handler) {
  event_dict()[eventName].Add(handler);
}

void EventSystem::RemoveListener(const std::string& eventName, const EventDispatcher& handler) {
  event_dict()[eventName].Remove(handler);
}

void EventSystem::Off(const std::string& eventName) {
  auto& dict = event_dict();
  auto it = dict.find(eventName);
  if (it == dict.end()) return;
  it->second.Dispose();
  dict.erase(it);
}

void EventSystem::Dispatch(const std::string& eventName, const std::any& args) {
  auto& dict = event_dict();
  auto it = dict.find(eventName);
  if (it == dict.end()) return;
  // Copy the entry: a handler may Off this very name, which erases the map node.
  EventImpl entry = it->second;
  entry.Execute(eventName, args);
}

bool EventSystem::HasEntry(const std::string& eventName) { return event_dict().contains(eventName); }

std::size_t EventSystem::HandlerCount(const std::string& eventName) {
  auto& dict = event_dict();
  auto it = dict.find(eventName);
  return it == dict.end() ? 0 : it->second.size();
}

void EventSystem::Clear() { event_dict().clear(); }

namespace {
const engine::ResetOnShutdown resetEventBus{"foundation.EventSystem", &EventSystem::Clear};
}  // namespace

}  // namespace foundation
