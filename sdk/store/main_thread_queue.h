#pragma once

#include <functional>

namespace store {

// Completions of the store's asynchronous calls, run by the engine's frame on the main thread.
class MainThreadQueue {
 public:
  static void Post(std::function<void()> completion);
  static void RunPending();
  // Hooks the queue into the engine's frame (Post does it when needed). The engine forgets its
  // hooks when it shuts down, so start-up calls this again and Clear lets go of the old hook.
  static void Attach();
  static void Clear();
};

}  // namespace store
