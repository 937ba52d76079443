/*
 * Shuts down connections that stay idle past a deadline. Opened hands out a record for a
 * descriptor, Busy and Idle suspend and restart its clock, and Closed unlists and frees it. A
 * background thread in Watch compares the clocks under the same lock until the destructor stops
 * it.
 */
#include "server/http_guard.h"

#include <sys/socket.h>

#include <algorithm>

namespace pawarena::server {

struct HttpGuard::Watched {
  int fd = -1;
  bool busy = false;
  bool cut = false;
  std::chrono::steady_clock::time_point since;
};

HttpGuard::HttpGuard(std::chrono::milliseconds deadline) : deadline_(deadline), thread_([this] { Watch(); }) {}

HttpGuard::~HttpGuard() {
  {
    std::lock_guard hold(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  for (auto* w : open_) delete w;
}

HttpGuard::Watched* HttpGuard::Opened(int fd) {
  auto* w = new Watched{fd, false, false, std::chrono::steady_clock::now()};
  std::lock_guard hold(lock_);
  open_.insert(w);
  return w;
}

void HttpGuard::Closed(Watched* watched) {
  if (!watched) return;
  std::lock_guard hold(lock_);
  open_.erase(watched);
  delete watched;
}

void HttpGuard::Busy(Watched* watched) {
  if (!watched) return;
  std::lock_guard hold(lock_);
  watched->busy = true;
}

void HttpGuard::Idle(Watched* watched) {
  if (!watched) return;
  std::lock_guard hold(lock_);
  watched->busy = false;
  watched->since = std::chrono::steady_clock::now();
}

void HttpGuard::Watch() {
  // With a 10 s deadline the scan wakes about every 2.5 s, so a cut may come that much late; the 5
  // ms floor keeps a tiny deadline from spinning the thread.
  const auto step = std::max(std::chrono::milliseconds(5), deadline_ / 4);
  std::unique_lock hold(lock_);
  while (!stopping_) {
    wake_.wait_for(hold, step);
    const auto now = std::chrono::steady_clock::now();
    for (auto* w : open_) {
      // The listener closes the descriptor only after Closed, which waits for this lock.
      if (!w->busy && !w->cut && now - w->since > deadline_) {
        ::shutdown(w->fd, SHUT_RDWR);
        w->cut = true;
      }
    }
  }
}

}  // namespace pawarena::server
