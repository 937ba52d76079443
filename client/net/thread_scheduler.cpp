/*
 * Gives each scheduled task a thread that sleeps until the due time, runs the task and either ends
 * or sleeps again. Stopping goes through the thread's stop token, which wakes the sleep at once
 * but does not interrupt a running task. Threads are taken out of the map under the lock and
 * joined outside it, so a task can still call the scheduler meanwhile.
 */
#include "client/net/thread_scheduler.h"

#include <condition_variable>
#include <utility>

namespace net {

ThreadScheduler::~ThreadScheduler() {
  std::map<TaskId, std::jthread> threads;
  {
    std::lock_guard lock(lock_);
    threads.swap(threads_);
  }
  // Stop is requested from each thread before the map's destruction joins them, so they wind down
  // in parallel. A thread cannot join itself, hence the detach.
  for (auto& [id, thread] : threads) {
    thread.request_stop();
    if (thread.get_id() == std::this_thread::get_id()) thread.detach();
  }
}

NetScheduler::TaskId ThreadScheduler::After(std::chrono::milliseconds delay, Task task) {
  return Start(delay, std::chrono::milliseconds::zero(), std::move(task));
}

NetScheduler::TaskId ThreadScheduler::Every(std::chrono::milliseconds first, std::chrono::milliseconds period,
                                            Task task) {
  return Start(first, period, std::move(task));
}

NetScheduler::TaskId ThreadScheduler::Start(std::chrono::milliseconds first, std::chrono::milliseconds period,
                                            Task task) {
  std::lock_guard lock(lock_);
  const TaskId id = ++next_;
  threads_.emplace(id, std::jthread([first, period, task = std::move(task)](std::stop_token stop) {
                     std::mutex wakeLock;
                     std::condition_variable_any wake;
                     auto next = std::chrono::steady_clock::now() + first;
                     std::unique_lock wait(wakeLock);
                     // The predicate is constantly false, so a timeout and a stop both enter the
                     // body, and the loop is left through its returns.
                     while (!wake.wait_until(wait, stop, next, [] { return false; })) {
                       if (stop.stop_requested()) return;
                       wait.unlock();
                       task();
                       if (period <= std::chrono::milliseconds::zero()) return;
                       wait.lock();
                       // Counted from the due time, not from now, so run time does not add up:
                       // first 100 and period 50 give 100, 150, 200 ms.
                       next += period;
                     }
                   }));
  return id;
}

void ThreadScheduler::Cancel(TaskId id) {
  std::jthread thread;
  {
    std::lock_guard lock(lock_);
    auto it = threads_.find(id);
    if (it == threads_.end()) return;
    thread = std::move(it->second);
    threads_.erase(it);
  }
  thread.request_stop();
  if (thread.get_id() == std::this_thread::get_id()) {
    thread.detach();
    return;
  }
  // Waits for a run in progress, so the caller must not hold a lock the task needs.
  if (thread.joinable()) thread.join();
}

std::chrono::milliseconds ThreadScheduler::Now() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace net
