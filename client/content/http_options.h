#pragma once

#include <cstdint>

namespace content {

// Limits of one transfer. A transfer that receives nothing for `stallTimeoutMs`, or fewer than
// `minBytesPerSecond` on average over any `rateWindowMs` (0: no minimum rate), fails like one
// that took longer than `totalTimeoutMs` (0: no total limit); a body past `maxBodyBytes`
// (0: no cap) fails at once. Redirects stay on the host first asked and never lead from https
// to http.
struct HttpOptions {
  long connectTimeoutMs = 15000;
  long totalTimeoutMs = 0;
  long stallTimeoutMs = 30000;
  std::uint64_t maxBodyBytes = 0;
  std::uint64_t minBytesPerSecond = 0;
  long rateWindowMs = 30000;
};

}  // namespace content
