#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace engine {

namespace detail {

// Starts `job` on a thread of its own. The frame loop joins threads that have finished;
// Engine::Shutdown waits for the rest.
void LaunchWorker(std::function<void()> job);

template <typename T>
struct WorkerState {
  std::atomic<bool> done{false};
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  std::exception_ptr error;
};

}  // namespace detail

// Work running on a worker thread, awaited by a routine (co_await RunOnWorker(f)): the routine
// resumes on the main thread once f has returned, with f's result, or with f's exception rethrown.
template <typename T>
class WorkerTask {
 public:
  explicit WorkerTask(std::shared_ptr<detail::WorkerState<T>> state) : state_(std::move(state)) {}

  bool isDone() const { return state_->done.load(std::memory_order_acquire); }

  // The result, once done; moves it out.
  T Take() {
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (!std::is_void_v<T>) return std::move(*state_->value);
  }

 private:
  std::shared_ptr<detail::WorkerState<T>> state_;
};

// Holds the calling thread until `done` or for `budget`, whichever comes first; true when done.
// A routine calls it before it starts waiting a frame at a time, so work that ends within a few
// milliseconds (a small file, a request on a near server) costs no frame.
inline bool WaitBriefly(const std::atomic<bool>& done,
                        std::chrono::microseconds budget = std::chrono::milliseconds(5)) {
  const auto until = std::chrono::steady_clock::now() + budget;
  while (!done.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

template <typename F>
auto RunOnWorker(F work) -> WorkerTask<std::invoke_result_t<F&>> {
  using T = std::invoke_result_t<F&>;
  auto state = std::make_shared<detail::WorkerState<T>>();
  detail::LaunchWorker([state, work = std::move(work)]() mutable {
    try {
      if constexpr (std::is_void_v<T>) {
        work();
      } else {
        state->value.emplace(work());
      }
    } catch (...) {
      state->error = std::current_exception();
    }
    state->done.store(true, std::memory_order_release);
  });
  return WorkerTask<T>(std::move(state));
}

}  // namespace engine
