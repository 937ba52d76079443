#pragma once

#include <functional>

namespace foundation {

// A delayed post: due when the scaled game clock reaches `time`.
struct DelayedQueueItem {
  float time = 0;
  std::function<void()> action;
};

}  // namespace foundation
