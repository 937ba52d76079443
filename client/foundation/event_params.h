#pragma once

#include <any>
#include <string>

namespace foundation {

// What a handler of the event bus receives: the event's name and the payload, if any.
struct EventParams {
  std::string name;
  std::any args;

  static const EventParams Default;
};

inline const EventParams EventParams::Default{};

}  // namespace foundation
