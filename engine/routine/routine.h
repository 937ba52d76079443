#pragma once

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "engine/routine/worker_task.h"

namespace engine {

class Component;

// What a routine can wait for. Each resumes it on the main thread, from the frame loop:
//   co_await NextFrame{};      the routine step of the next frame
//   co_await EndOfFrame{};     the end of this frame, after it has been drawn
//   co_await seconds(x);       the routine step of the first later frame at least x seconds of
//                              game time on (the scaled clock: a time scale of 0 holds it)
//   co_await WaitUntil{f};     the first routine step at which f() is true (now, if it is)
//   co_await request;          anything with isDone() (a resource request), by reference,
//                              pointer or shared pointer: as WaitUntil on isDone()
//   co_await RunOnWorker(f);   f runs on a worker thread; its result (or error) comes back here
//   co_await OtherRoutine();   runs the other routine inside this one, at once, to its end
//
// GCC 12 destroys twice what a lambda written inside a co_await expression captured by value
// (and an awaited temporary that still owns something). So make the lambda a named local first:
//   auto download = [url] { return Fetch(url); };
//   auto body = co_await RunOnWorker(std::move(download));
// The awaitables here leave their temporaries empty, which makes the second destruction harmless.
struct NextFrame {};
struct EndOfFrame {};
struct WaitSeconds {
  float seconds = 0;
};
inline WaitSeconds seconds(float s) { return {s}; }
struct WaitUntil {
  std::function<bool()> done;
};

template <typename T>
concept DoneFlag = requires(const T& t) {
  { t.isDone() } -> std::convertible_to<bool>;
};

using RoutineId = std::int64_t;

namespace detail {

enum class WaitKind { None, NextFrame, EndOfFrame, Seconds, Poll };

struct RoutineEntry;
void Suspend(RoutineEntry& entry, std::coroutine_handle<> current, WaitKind kind, float seconds,
             std::function<bool()> poll);
void MarkFinished(RoutineEntry& entry);

}  // namespace detail

// The coroutine type of a frame-driven routine: a function returning Routine that uses
// co_await. It does nothing until Routines::Start runs it (or another routine awaits it).
class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle handle) : handle_(handle) {}

  template <typename Kind>
  struct WaitAwaiter;
  struct PollAwaiter;
  struct ChildAwaiter;

  Handle handle_;
};

template <typename Kind>
struct Routine::WaitAwaiter {
  detail::WaitKind kind;
  float seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Handle h);
  void await_resume() const noexcept {}
};

struct Routine::PollAwaiter {
  std::function<bool()> done;
  bool await_ready() { return done(); }
  void await_suspend(Handle h);
  void await_resume() const noexcept {}
};

struct Routine::ChildAwaiter {
  Routine child;
  bool await_ready() const noexcept { return !child.handle_ || child.handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent);
  void await_resume();
};

struct Routine::promise_type {
  detail::RoutineEntry* entry = nullptr;
  std::coroutine_handle<> continuation;
  std::exception_ptr error;

  Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept {
      auto& p = h.promise();
      if (p.continuation) return p.continuation;
      if (p.entry) detail::MarkFinished(*p.entry);
      return std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void return_void() {}
  void unhandled_exception() { error = std::current_exception(); }

  WaitAwaiter<NextFrame> await_transform(NextFrame) { return {detail::WaitKind::NextFrame}; }
  WaitAwaiter<EndOfFrame> await_transform(EndOfFrame) { return {detail::WaitKind::EndOfFrame}; }
  WaitAwaiter<WaitSeconds> await_transform(WaitSeconds w) { return {detail::WaitKind::Seconds, w.seconds}; }
  PollAwaiter await_transform(WaitUntil&& w) {
    PollAwaiter awaiter{std::move(w.done)};
    w.done = nullptr;
    if (!awaiter.done) awaiter.done = [] { return true; };
    return awaiter;
  }
  template <DoneFlag T>
  PollAwaiter await_transform(T& request) {
    return {[&request] { return static_cast<bool>(request.isDone()); }};
  }
  template <DoneFlag T>
  PollAwaiter await_transform(T* request) {
    return {[request] { return !request || static_cast<bool>(request->isDone()); }};
  }
  template <DoneFlag T>
  PollAwaiter await_transform(const std::shared_ptr<T>& request) {
    return {[request] { return !request || static_cast<bool>(request->isDone()); }};
  }
  template <DoneFlag T>
  PollAwaiter await_transform(std::shared_ptr<T>&& request) {
    std::shared_ptr<T> held = std::move(request);
    return {[held = std::move(held)] { return !held || static_cast<bool>(held->isDone()); }};
  }
  ChildAwaiter await_transform(Routine&& child) { return {std::move(child)}; }
  template <typename T>
  auto await_transform(WorkerTask<T>&& task) {
    struct Awaiter {
      WorkerTask<T> task;
      bool await_ready() const { return task.isDone(); }
      void await_suspend(Handle h) {
        detail::Suspend(*h.promise().entry, h, detail::WaitKind::Poll, 0, [this] { return task.isDone(); });
      }
      T await_resume() { return task.Take(); }
    };
    return Awaiter{std::move(task)};
  }
};

template <typename Kind>
void Routine::WaitAwaiter<Kind>::await_suspend(Handle h) {
  detail::Suspend(*h.promise().entry, h, kind, seconds, {});
}

inline void Routine::PollAwaiter::await_suspend(Handle h) {
  detail::Suspend(*h.promise().entry, h, detail::WaitKind::Poll, 0, std::move(done));
}

inline std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) {
  auto& p = child.handle_.promise();
  p.entry = parent.promise().entry;
  p.continuation = parent;
  return child.handle_;
}

inline void Routine::ChildAwaiter::await_resume() {
  if (child.handle_ && child.handle_.promise().error) std::rethrow_exception(child.handle_.promise().error);
}

}  // namespace engine
