/*
 * Turns a Range header and a file size into one inclusive span, the whole file (an empty result)
 * or an unsatisfiable answer.
 */
#include "server/http_range.h"

#include <charconv>
#include <optional>

namespace pawarena::server {
namespace {

std::optional<uint64_t> Number(std::string_view text) {
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

ByteRange ParseRange(std::string_view header, uint64_t size) {
  constexpr std::string_view kUnit = "bytes=";
  if (header.substr(0, kUnit.size()) != kUnit) return {};
  const std::string_view wanted = header.substr(kUnit.size());
  const size_t dash = wanted.find('-');
  if (wanted.find(',') != std::string_view::npos || dash == std::string_view::npos) return {};
  const auto from = Number(wanted.substr(0, dash));
  const auto to = Number(wanted.substr(dash + 1));
  ByteRange range;
  range.kind = ByteRange::Kind::One;
  if (!from) {
    if (!to) return {};
    // A suffix: the last N bytes.
    if (*to == 0 || size == 0) return {ByteRange::Kind::Unsatisfiable};
    // For 1000 bytes, a suffix of 200 gives 800 to 999; one of 5000 would wrap below zero, so it
    // starts at 0.
    range.first = *to >= size ? 0 : size - *to;
    range.last = size - 1;
    return range;
  }
  // Both "5-" and "5-x" leave `to` empty; text after the dash marks the second as unreadable.
  if (dash + 1 < wanted.size() && !to) return {};
  if (to && *to < *from) return {};
  if (*from >= size) return {ByteRange::Kind::Unsatisfiable};
  range.first = *from;
  // An end past the file is cut back to its last byte.
  range.last = to && *to < size ? *to : size - 1;
  return range;
}

}  // namespace pawarena::server
