#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace content {

// What the blocking download ended with: the status (403 until an answer was read) and, for
// status 200, the body.
struct HttpResult {
  int code = 403;
  std::optional<std::vector<std::uint8_t>> data;
};

}  // namespace content
