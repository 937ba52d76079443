#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace config {

// Field values in the text form of a row: numbers as written, strings as they are, lists as
// their elements in brackets.
inline std::string ToText(std::int32_t value) { return std::to_string(value); }
inline std::string ToText(float value) { return fmt::format("{}", value); }
inline const std::string& ToText(const std::string& value) { return value; }

template <typename T>
std::string ToText(const std::vector<T>& list) {
  std::string text = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) text += ',';
    text += ToText(list[i]);
  }
  text += ']';
  return text;
}

}  // namespace config
