/*
 * Completion happens once: stored listeners run in the order they were added, and one that arrives
 * afterwards runs immediately.
 */
#include "engine/resources/async_operation.h"

#include <exception>

#include "engine/core/log.h"

namespace engine {

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> listener) {
  if (!listener) return;
  if (done_) {
    listener(*this);
  } else {
    listeners_.push_back(std::move(listener));
  }
}

void AsyncOperation::Complete() {
  if (done_) return;
  // Set before the listeners run, so one that registers another gets an immediate call.
  done_ = true;
  progress_ = 1;
  auto listeners = std::move(listeners_);
  listeners_.clear();
  for (auto& l : listeners) {
    try {
      l(*this);
    } catch (const std::exception& e) {
      Log::Error("completion handler failed: {}", e.what());
    }
  }
}

}  // namespace engine
