#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "client/foundation/event_dispatcher.h"

namespace foundation {

// The handlers of one event name. The list is immutable once built: Add and Remove replace
// it whole, so a dispatch that is running keeps calling the list it started with.
class EventImpl {
 public:
  void Add(const EventDispatcher& handler);
  void Remove(const EventDispatcher& handler);
  // Calls every handler of the current list, first added first. A handler that throws ends
  // the dispatch and the error goes to the caller.
  void Execute(const std::string& eventName, const std::any& data) const;
  void Dispose();

  std::size_t size() const { return handlers_ ? handlers_->size() : 0; }

 private:
  using List = std::vector<EventDispatcher>;
  std::shared_ptr<const List> handlers_;
};

}  // namespace foundation
