#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace pawarena::server {

// The deadline for a request's headers: a connection that has not finished sending them within
// `deadline` of its start (or of its last answer) is shut down, so a trickle of header lines
// cannot hold it. Thread-safe; the listener's callbacks call it from its threads.
class HttpGuard {
 public:
  struct Watched;

  explicit HttpGuard(std::chrono::milliseconds deadline);
  ~HttpGuard();
  HttpGuard(const HttpGuard&) = delete;
  HttpGuard& operator=(const HttpGuard&) = delete;

  Watched* Opened(int fd);
  void Closed(Watched* watched);
  // Headers complete: the deadline no longer applies until the answer is done.
  void Busy(Watched* watched);
  // Answer done: the next request's headers have a new deadline.
  void Idle(Watched* watched);

 private:
  void Watch();

  std::chrono::milliseconds deadline_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::set<Watched*> open_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace pawarena::server
