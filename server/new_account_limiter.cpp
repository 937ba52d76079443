#include "server/new_account_limiter.h"

namespace pawarena::server {
namespace {
constexpr std::chrono::minutes kWindow{1};
}

bool NewAccountLimiter::Allow(const std::string& address, std::chrono::milliseconds now) {
  if (per_minute_ == 0) return true;
  if (counts_.empty() || now - window_start_ >= kWindow) {
    // The whole table goes at once, so addresses seen once do not pile up.
    counts_.clear();
    window_start_ = now;
  }
  uint32_t& count = counts_[address];
  if (count >= per_minute_) return false;
  ++count;
  return true;
}

bool NewAccountLimiter::ShouldLog(std::chrono::milliseconds now) {
  if (logged_ && now - last_log_ < kWindow) return false;
  logged_ = true;
  last_log_ = now;
  return true;
}

}  // namespace pawarena::server
