#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace pawarena::server::game {

// Timed work for a game: the round and play-end time-outs. The network server runs it on its
// I/O loop; simulations and tests run it on virtual time.
class Scheduler {
 public:
  using Task = std::function<void()>;
  virtual ~Scheduler() = default;
  virtual uint64_t After(std::chrono::milliseconds delay, Task task) = 0;
  virtual void Cancel(uint64_t id) = 0;
  virtual std::chrono::milliseconds Now() const = 0;
};

// Time that moves only when told to: every task due by then runs, in order of due time.
class VirtualScheduler : public Scheduler {
 public:
  uint64_t After(std::chrono::milliseconds delay, Task task) override {
    const uint64_t id = ++next_;
    tasks_.emplace(std::pair{now_ + delay, id}, std::move(task));
    return id;
  }
  void Cancel(uint64_t id) override {
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
      if (it->first.second == id) {
        tasks_.erase(it);
        return;
      }
    }
  }
  std::chrono::milliseconds Now() const override { return now_; }

  void AdvanceBy(std::chrono::milliseconds span) {
    const auto until = now_ + span;
    while (!tasks_.empty() && tasks_.begin()->first.first <= until) RunFirst();
    now_ = until;
  }
  // Runs tasks until none is left or `limit` have run; returns how many ran.
  size_t RunAll(size_t limit = 1'000'000) {
    size_t ran = 0;
    while (!tasks_.empty() && ran < limit) {
      RunFirst();
      ++ran;
    }
    return ran;
  }
  size_t pending() const { return tasks_.size(); }

 private:
  void RunFirst() {
    auto it = tasks_.begin();
    now_ = std::max(now_, it->first.first);
    Task task = std::move(it->second);
    tasks_.erase(it);
    task();
  }

  std::chrono::milliseconds now_{0};
  uint64_t next_ = 0;
  std::map<std::pair<std::chrono::milliseconds, uint64_t>, Task> tasks_;
};

}  // namespace pawarena::server::game
