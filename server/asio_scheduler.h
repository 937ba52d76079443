/*
 * Runs each delayed task on its own one-shot timer, held in a map under the id given to the
 * caller. Firing and cancelling both remove the entry, so cancelling an id that is already gone
 * does nothing.
 */
#pragma once

#include <asio.hpp>

#include <map>
#include <memory>

#include "server/game/scheduler.h"

namespace pawarena::server {

// Game timers on the server's I/O loop.
class AsioScheduler : public game::Scheduler {
 public:
  explicit AsioScheduler(asio::io_context& io) : io_(io), start_(std::chrono::steady_clock::now()) {}

  uint64_t After(std::chrono::milliseconds delay, Task task) override {
    // Ids start at 1, so 0 never names a timer.
    const uint64_t id = ++next_;
    auto timer = std::make_shared<asio::steady_timer>(io_, delay);
    timers_[id] = timer;
    timer->async_wait([this, id, task = std::move(task)](std::error_code ec) {
      // A cancelled wait still calls its handler, with an error.
      if (ec) return;
      // Removed before the task runs, so the task finds its own id already finished.
      timers_.erase(id);
      task();
    });
    return id;
  }
  void Cancel(uint64_t id) override {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->cancel();
    timers_.erase(it);
  }
  std::chrono::milliseconds Now() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
  }

 private:
  asio::io_context& io_;
  std::chrono::steady_clock::time_point start_;
  uint64_t next_ = 0;
  std::map<uint64_t, std::shared_ptr<asio::steady_timer>> timers_;
};

}  // namespace pawarena::server
