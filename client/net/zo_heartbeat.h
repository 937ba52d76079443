#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace net {

// Sends the heartbeat at once and then every `interval` seconds on its own timer thread, and
// keeps the silence clock: the time the last frame arrived, on a monotonic clock.
class ZoHeartbeat {
 public:
  // Sends one frame of identifier `id` with an empty body.
  using Sender = std::function<void(std::uint32_t id)>;

  ZoHeartbeat(int time, std::uint32_t id, Sender send);
  ~ZoHeartbeat();
  ZoHeartbeat(const ZoHeartbeat&) = delete;
  ZoHeartbeat& operator=(const ZoHeartbeat&) = delete;

  void Start();
  void Stop();
  // A frame arrived: any traffic from the server is a sign of life.
  void ResetTimeout();
  // True while the silence is at most `interval` seconds.
  bool Check() const;

  const std::uint32_t id;
  const int interval;

 private:
  void SendHeartbeat();
  static std::int64_t NowMs();
  std::int64_t SilenceMs() const;

  Sender send_;
  std::atomic<std::int64_t> receiveTime_;
  std::optional<std::jthread> timer_;
  std::mutex wakeLock_;
  std::condition_variable_any wake_;
};

}  // namespace net
