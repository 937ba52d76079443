#pragma once

#include <any>
#include <map>
#include <string>

#include "client/foundation/event_impl.h"

namespace foundation {

// The process-wide event bus, keyed by name. Handlers run at once in the raiser's thread,
// which is always the main thread: other threads reach it through Loom first.
class EventSystem {
 public:
  static void AddListener(const std::string& eventName, const EventDispatcher& handler);
  // Removes the last occurrence of an equal handler; creates an empty entry if none exists.
  static void RemoveListener(const std::string& eventName, const EventDispatcher& handler);
  static void Off(const std::string& eventName);
  static void Dispatch(const std::string& eventName, const std::any& args = {});

  static bool HasEntry(const std::string& eventName);
  static std::size_t HandlerCount(const std::string& eventName);
  static void Clear();

 private:
  static std::map<std::string, EventImpl>& event_dict();
};

}  // namespace foundation
