#pragma once

#include <functional>

namespace store {

// Completions of the store's asynchronous calls, run by the engine's frame on the main thread.
class MainThreadQueue {
 public:
  static void Post(std::function<void()> completion);
  static void RunPending();
  static void Clear();
  static bool Empty();
};

}  // namespace store
