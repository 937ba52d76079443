#pragma once

#include <map>
#include <mutex>
#include <thread>

#include "client/net/net_scheduler.h"

namespace net {

// Each task on a thread of its own that sleeps until its time on the steady clock, so a
// blocked task never delays another.
class ThreadScheduler : public NetScheduler {
 public:
  ~ThreadScheduler() override;

  TaskId After(std::chrono::milliseconds delay, Task task) override;
  TaskId Every(std::chrono::milliseconds first, std::chrono::milliseconds period, Task task) override;
  // Called by the task itself, it only stops the task's next runs.
  void Cancel(TaskId id) override;
  std::chrono::milliseconds Now() const override;

 private:
  TaskId Start(std::chrono::milliseconds first, std::chrono::milliseconds period, Task task);

  std::mutex lock_;
  TaskId next_ = 0;
  std::map<TaskId, std::jthread> threads_;
};

}  // namespace net
