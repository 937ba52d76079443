#include "client/net/zo_heartbeat.h"

#include <chrono>
#include <utility>

#include "engine/core/log.h"

namespace net {

static_assert(std::atomic<std::int64_t>::is_always_lock_free, "the silence clock is one indivisible value");

ZoHeartbeat::ZoHeartbeat(int time, std::uint32_t id, Sender send)
    : id(id), interval(time), send_(std::move(send)), receiveTime_(NowMs()) {}

ZoHeartbeat::~ZoHeartbeat() { Stop(); }

std::int64_t ZoHeartbeat::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t ZoHeartbeat::SilenceMs() const { return NowMs() - receiveTime_.load(); }

void ZoHeartbeat::Start() {
  if (timer_) return;
  engine::Log::Info(">>>>>> heart beat start******************************");
  ResetTimeout();
  SendHeartbeat();
  timer_.emplace([this](std::stop_token stop) {
    const auto period = std::chrono::milliseconds(std::int64_t{interval} * 1000);
    auto next = std::chrono::steady_clock::now() + period;
    std::unique_lock lock(wakeLock_);
    while (!wake_.wait_until(lock, stop, next, [] { return false; })) {
      if (stop.stop_requested()) return;
      lock.unlock();
      SendHeartbeat();
      lock.lock();
      next += period;
    }
  });
}

void ZoHeartbeat::Stop() {
  if (!timer_) return;
  engine::Log::Info(">>>>>> heart beat stop******************************");
  timer_->request_stop();
  timer_->join();
  timer_.reset();
}

void ZoHeartbeat::ResetTimeout() { receiveTime_.store(NowMs()); }

bool ZoHeartbeat::Check() const { return SilenceMs() <= std::int64_t{interval} * 1000; }

void ZoHeartbeat::SendHeartbeat() {
  if (send_) send_(id);
  if (SilenceMs() > std::int64_t{interval} * 1000) engine::Log::Info("超时处理?");
}

}  // namespace net
