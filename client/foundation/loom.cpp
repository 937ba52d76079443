#include "client/foundation/loom.h"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <chrono>
#include <exception>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace foundation {
namespace {

// Each list has its own lock and the two are never held together. The lock is re-entrant so
// that an action run by the drain may post again from the main thread: that post runs in the
// same drain.
struct LoomState {
  std::recursive_mutex actionsLock;
  std::vector<std::function<void()>> actions;
  std::recursive_mutex delayedLock;
  std::vector<DelayedQueueItem> delayed;
  std::atomic<bool> hasActions{false};
  std::atomic<bool> hasDelayed{false};
  std::atomic<int> numThreads{0};
};

LoomState& State() {
  static LoomState state;
  return state;
}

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

void Loom::In(std::function<void()> action, float time) {
  auto& s = State();
  if (time == 0) {
    std::lock_guard lock(s.actionsLock);
    s.actions.push_back(std::move(action));
    s.hasActions.store(true, std::memory_order_release);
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

void Loom::DrainActions() {
  auto& s = State();
  if (!s.hasActions.load(std::memory_order_acquire)) return;
  std::lock_guard lock(s.actionsLock);
  std::size_t i = 0;
  try {
    // Re-read the size after each action: posts made by a running action join this drain.
    for (; i < s.actions.size(); ++i) {
      auto action = std::move(s.actions[i]);
      action();
    }
    s.actions.clear();
  } catch (const std::exception& e) {
    s.actions.erase(s.actions.begin(), s.actions.begin() + static_cast<std::ptrdiff_t>(i + 1));
    LogFailure("posted", &e);
  } catch (...) {
    s.actions.erase(s.actions.begin(), s.actions.begin() + static_cast<std::ptrdiff_t>(i + 1));
    LogFailure("posted", nullptr);
  }
  s.hasActions.store(!s.actions.empty(), std::memory_order_release);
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

std::size_t Loom::PendingCount() {
  auto& s = State();
  std::size_t n = 0;
  {
    std::lock_guard lock(s.actionsLock);
    n += s.actions.size();
  }
  std::lock_guard lock(s.delayedLock);
  return n + s.delayed.size();
}

}  // namespace foundation
