#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace pawarena::server {

// New accounts per address and minute (a window that starts with the first one). Times come
// from the caller's scheduler, so tests step them.
class NewAccountLimiter {
 public:
  explicit NewAccountLimiter(uint32_t per_minute) : per_minute_(per_minute) {}

  // True, and counted, when one more new account from `address` is within the limit (a limit of 0:
  // always).
  bool Allow(const std::string& address, std::chrono::milliseconds now);
  // True at most once a minute: whether a refusal now gets its log line.
  bool ShouldLog(std::chrono::milliseconds now);
  uint32_t per_minute() const { return per_minute_; }

 private:
  uint32_t per_minute_;
  std::chrono::milliseconds window_start_{0};
  std::unordered_map<std::string, uint32_t> counts_;
  bool logged_ = false;
  std::chrono::milliseconds last_log_{0};
};

}  // namespace pawarena::server
