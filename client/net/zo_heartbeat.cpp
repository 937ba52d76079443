/*
 * Sends beats through the callback from a repeating scheduler task, and measures silence as the
 * scheduler's time less the stored arrival time. Start sends the first beat itself and schedules
 * the rest; Stop cancels the task, and the destructor calls it because the task holds a bare
 * `this`.
 */
#include "client/net/zo_heartbeat.h"

#include <utility>

#include "client/net/thread_scheduler.h"
#include "engine/core/log.h"

namespace net {

static_assert(std::atomic<std::int64_t>::is_always_lock_free, "the silence clock is one indivisible value");

// receiveTime_ is read from scheduler_, so scheduler_ has to stay declared before it in the class.
ZoHeartbeat::ZoHeartbeat(int time, std::uint32_t id, Sender send, std::shared_ptr<NetScheduler> scheduler)
    : id(id),
      interval(time),
      send_(std::move(send)),
      scheduler_(scheduler ? std::move(scheduler) : std::make_shared<ThreadScheduler>()),
      receiveTime_(scheduler_->Now().count()) {}

ZoHeartbeat::~ZoHeartbeat() { Stop(); }

std::int64_t ZoHeartbeat::SilenceMs() const { return scheduler_->Now().count() - receiveTime_.load(); }

void ZoHeartbeat::Start() {
  if (timer_) return;
  engine::Log::Info(">>>>>> heart beat start******************************");
  // Silence from before the start does not count.
  ResetTimeout();
  SendHeartbeat();
  const std::chrono::milliseconds period(std::int64_t{interval} * 1000);
  timer_ = scheduler_->Every(period, period, [this] { SendHeartbeat(); });
}

void ZoHeartbeat::Stop() {
  if (!timer_) return;
  engine::Log::Info(">>>>>> heart beat stop******************************");
  // Zeroing the id makes a second Stop return early and lets Start schedule again.
  scheduler_->Cancel(std::exchange(timer_, 0));
}

void ZoHeartbeat::ResetTimeout() { receiveTime_.store(scheduler_->Now().count()); }

bool ZoHeartbeat::Check() const { return SilenceMs() <= std::int64_t{interval} * 1000; }

void ZoHeartbeat::SendHeartbeat() {
  if (send_) send_(id);
  if (SilenceMs() > std::int64_t{interval} * 1000) engine::Log::Info("超时处理?");
}

}  // namespace net
