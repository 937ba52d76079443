#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "client/net/net_scheduler.h"

namespace net {

// Sends the heartbeat at once and then every `interval` seconds on the scheduler, and keeps the
// silence clock: the time the last frame arrived, on the scheduler's monotonic clock.
class ZoHeartbeat {
 public:
  // Sends one frame of identifier `id` with an empty body.
  using Sender = std::function<void(std::uint32_t id)>;

  // Without a scheduler, the beats run on a thread of their own.
  ZoHeartbeat(int time, std::uint32_t id, Sender send, std::shared_ptr<NetScheduler> scheduler = nullptr);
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
  std::int64_t SilenceMs() const;

  Sender send_;
  std::shared_ptr<NetScheduler> scheduler_;
  std::atomic<std::int64_t> receiveTime_;
  NetScheduler::TaskId timer_ = 0;
};

}  // namespace net
