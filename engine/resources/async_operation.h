#pragma once

#include <functional>
#include <vector>

namespace engine {

// Something that finishes on a later frame (a resource request, a scene load). Completion
// is always reported on the main thread, inside the frame loop, never inside the call that
// started it. Routines await it through isDone and the completed listeners.
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;

  bool isDone() const { return done_; }
  // 0..1; 1 once done.
  float progress() const { return done_ ? 1.0f : progress_; }
  // Runs `listener` on completion; at once if already done.
  void OnCompleted(std::function<void(AsyncOperation&)> listener);

  // For the producer of the operation.
  void SetProgress(float p) { progress_ = p; }
  // Marks done and calls the listeners (main thread); a second call does nothing.
  void Complete();

 private:
  bool done_ = false;
  float progress_ = 0;
  std::vector<std::function<void(AsyncOperation&)>> listeners_;
};

}  // namespace engine
