#include "client/foundation/loom.h"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "client/foundation/action_queue.h"
#include "engine/core/log.h"
#include "engine/core/reset_registry.h"
#include "engine/core/time.h"

namespace foundation {
namespace {

// Posted actions go through a lock-free queue, so that posting threads never wait on each other
// or on a running action; what they post during a drain runs in the next frame. An action run by
// the drain that posts again from the main thread appends to `reentrant`, so that post runs in
// the same drain. Delayed posts are made on the main thread and keep a plain lock.
struct LoomState {
  ActionQueue actions;
  std::vector<std::function<void()>> reentrant;  // main thread only
  std::vector<std::function<void()>> carryOver;  // main thread only: left by a failed drain
  std::recursive_mutex delayedLock;
  std::vector<DelayedQueueItem> delayed;
  std::atomic<bool> hasDelayed{false};
  std::atomic<int> numThreads{0};
  // Only for WaitForPost: posters take the lock only while someone waits.
  std::atomic<int> waiters{0};
  std::mutex wakeLock;
  std::condition_variable wake;
};

// Set on the thread that is draining; a thread-local keeps posters from reading a line that
// every drain writes.
thread_local bool drainingHere = false;

LoomState& State() {
  static LoomState state;
  return state;
}

// Work posted for an engine that has shut down must not reach the next one.
const engine::ResetOnShutdown resetLoom{"foundation.Loom", [] {
                                          auto& s = State();
                                          s.actions.DropPending();
                                          s.reentrant.clear();
                                          s.carryOver.clear();
                                          std::lock_guard lock(s.delayedLock);
                                          s.delayed.clear();
                                          s.hasDelayed.store(false, std::memory_order_release);
                                        }};

asio::thread_pool& Pool() {
  static asio::thread_pool pool(Loom::maxThreads);
  return pool;
}

void LogFailure(const char* where, const std::exception* e) {
  if (e) {
    engine::Log::Error("Loom {} action failed: {}", where, e->what());
  } else {
    engine::Log::Error("Loom {} action failed", where);
  }
}

}  // namespace

void Loom::In(std::function<void()> action) { In(std::move(action), 0); }

void Loom::Next(std::function<void()> action) {
  auto& s = State();
  s.actions.Push(std::move(action));
  if (s.waiters.load() > 0) {
    { std::lock_guard lock(s.wakeLock); }
    s.wake.notify_all();
  }
}

void Loom::In(std::function<void()> action, float time) {
  auto& s = State();
  if (time == 0) {
    if (drainingHere) {
      s.reentrant.push_back(std::move(action));
      return;
    }
    Next(std::move(action));
  } else {
    std::lock_guard lock(s.delayedLock);
    s.delayed.push_back({engine::Time::time() + time, std::move(action)});
    s.hasDelayed.store(true, std::memory_order_release);
  }
}

void Loom::RunAsync(std::function<void()> action) {
  auto& s = State();
  // Reserve a slot: the test and the increment are one atomic step.
  int running = s.numThreads.load();
  while (true) {
    if (running >= maxThreads) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      running = s.numThreads.load();
      continue;
    }
    if (s.numThreads.compare_exchange_weak(running, running + 1)) break;
  }
  asio::post(Pool(), [action = std::move(action)] {
    try {
      action();
    } catch (const std::exception& e) {
      LogFailure("async", &e);
    } catch (...) {
      LogFailure("async", nullptr);
    }
    State().numThreads.fetch_sub(1);
  });
}

void Loom::Drain() {
  DrainActions();
  DrainDelayed();
}

namespace {

// Runs the list's actions in order, re-reading its size after each one; each is taken out
// before it runs, so what is left after an error is exactly what has not run.
void RunEach(std::vector<std::function<void()>>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto action = std::exchange(list[i], nullptr);
    action();
  }
  list.clear();
}

}  // namespace

void Loom::DrainActions() {
  auto& s = State();
  if (s.carryOver.empty() && s.actions.Empty()) return;
  drainingHere = true;
  auto earlier = std::exchange(s.carryOver, {});
  try {
    RunEach(earlier);
    s.actions.RunPending();
    // Posts made by running actions on this thread join this drain.
    RunEach(s.reentrant);
  } catch (const std::exception& e) {
    LogFailure("posted", &e);
  } catch (...) {
    LogFailure("posted", nullptr);
  }
  drainingHere = false;
  // After a failure, what had not run yet runs first in the next frame.
  for (auto* list : {&earlier, &s.reentrant}) {
    for (auto& action : *list) {
      if (action) s.carryOver.push_back(std::move(action));
    }
    list->clear();
  }
}

void Loom::DrainDelayed() {
  auto& s = State();
  if (!s.hasDelayed.load(std::memory_order_acquire)) return;
  std::lock_guard lock(s.delayedLock);
  for (std::size_t i = 0; i < s.delayed.size();) {
    if (s.delayed[i].time > engine::Time::time()) {
      ++i;
      continue;
    }
    auto action = std::move(s.delayed[i].action);
    s.delayed.erase(s.delayed.begin() + static_cast<std::ptrdiff_t>(i));
    try {
      action();
    } catch (const std::exception& e) {
      LogFailure("delayed", &e);
    } catch (...) {
      LogFailure("delayed", nullptr);
    }
  }
  s.hasDelayed.store(!s.delayed.empty(), std::memory_order_release);
}

int Loom::numThreads() { return State().numThreads.load(); }

bool Loom::WaitForPost(std::chrono::milliseconds limit) {
  auto& s = State();
  ++s.waiters;
  std::unique_lock lock(s.wakeLock);
  const bool posted = s.wake.wait_for(lock, limit, [&] { return s.actions.Size() > 0; });
  --s.waiters;
  return posted;
}

std::size_t Loom::PendingCount() {
  auto& s = State();
  std::size_t n = s.actions.Size() + s.carryOver.size();

  std::lock_guard lock(s.delayedLock);
  return n + s.delayed.size();
}

}  // namespace foundation
