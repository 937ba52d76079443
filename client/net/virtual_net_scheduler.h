/*
 * Keeps tasks in a map sorted by due time and then by id; AdvanceBy takes them out one at a time,
 * sets the clock to the task's time and runs it with the lock released. A task may therefore call
 * After, Every or Cancel itself, and whatever it adds that falls due within the span runs in the
 * same call.
 */
#pragma once

// Virtual time for the connection tests: tasks run on the thread that advances the clock, in
// order of due time; the I/O threads may read the clock meanwhile.

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include "client/net/net_scheduler.h"

namespace net {

class VirtualNetScheduler : public NetScheduler {
 public:
  TaskId After(std::chrono::milliseconds delay, Task task) override {
    return Add(delay, std::chrono::milliseconds::zero(), std::move(task));
  }
  TaskId Every(std::chrono::milliseconds first, std::chrono::milliseconds period, Task task) override {
    return Add(first, period, std::move(task));
  }
  void Cancel(TaskId id) override {
    std::lock_guard lock(lock_);
    for (auto it = due_.begin(); it != due_.end(); ++it) {
      if (it->first.second == id) {
        due_.erase(it);
        return;
      }
    }
    // A periodic task that cancels itself is out of the map while it runs, so the flag is what
    // keeps AdvanceBy from putting it back.
    if (id == runningId_) runningCancelled_ = true;
  }
  std::chrono::milliseconds Now() const override { return std::chrono::milliseconds(now_.load()); }

  // Moves the clock on by `span`, running every task due by then at its own time.
  void AdvanceBy(std::chrono::milliseconds span) {
    const auto until = Now() + span;
    while (true) {
      Entry entry;
      {
        std::lock_guard lock(lock_);
        if (due_.empty() || due_.begin()->first.first > until) break;
        auto node = due_.extract(due_.begin());
        entry = {node.key().first, node.key().second, std::move(node.mapped())};
        runningId_ = entry.id;
        runningCancelled_ = false;
      }
      // A negative delay gives a due time in the past; the clock then stays where it is.
      if (entry.at > Now()) now_.store(entry.at.count());
      entry.job.task();
      std::lock_guard lock(lock_);
      runningId_ = 0;
      if (entry.job.period > std::chrono::milliseconds::zero() && !runningCancelled_) {
        // Counted from the due time and under the same id, so the rhythm holds and Cancel still
        // finds it.
        due_.emplace(std::pair{entry.at + entry.job.period, entry.id}, std::move(entry.job));
      }
    }
    now_.store(until.count());
  }

  std::size_t pending() const {
    std::lock_guard lock(lock_);
    return due_.size();
  }

 private:
  struct Job {
    std::chrono::milliseconds period{0};
    Task task;
  };
  struct Entry {
    std::chrono::milliseconds at{0};
    TaskId id = 0;
    Job job;
  };

  TaskId Add(std::chrono::milliseconds first, std::chrono::milliseconds period, Task task) {
    std::lock_guard lock(lock_);
    // The first id is 1, which leaves 0 to mean that no task is running.
    const TaskId id = ++next_;
    due_.emplace(std::pair{Now() + first, id}, Job{period, std::move(task)});
    return id;
  }

  mutable std::mutex lock_;
  std::atomic<std::int64_t> now_{0};
  TaskId next_ = 0;
  std::map<std::pair<std::chrono::milliseconds, TaskId>, Job> due_;
  TaskId runningId_ = 0;
  bool runningCancelled_ = false;
};

}  // namespace net
