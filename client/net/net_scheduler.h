#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace net {

// The clock and timers of the connection's heartbeat, watchdog and login time-out. The client
// runs them on threads of their own and real time; tests run them on virtual time.
class NetScheduler {
 public:
  using Task = std::function<void()>;
  using TaskId = std::uint64_t;

  virtual ~NetScheduler() = default;

  // `task` once, `delay` from now.
  virtual TaskId After(std::chrono::milliseconds delay, Task task) = 0;
  // `task` first `first` from now, then every `period`, until cancelled.
  virtual TaskId Every(std::chrono::milliseconds first, std::chrono::milliseconds period, Task task) = 0;
  // Once it returns, the task is not running and does not run again. An unknown or finished id
  // is ignored.
  virtual void Cancel(TaskId id) = 0;
  // A monotonic clock.
  virtual std::chrono::milliseconds Now() const = 0;
};

}  // namespace net
