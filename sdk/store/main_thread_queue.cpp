#include "sdk/store/main_thread_queue.h"

#include <exception>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace store {
namespace {

struct QueueState {
  std::vector<std::function<void()>> pending;
  engine::Engine::HookId hook = 0;
};

QueueState& State() {
  static QueueState state;
  return state;
}

}  // namespace

void MainThreadQueue::Post(std::function<void()> completion) {
  auto& s = State();
  if (!s.hook) Attach();
  s.pending.push_back(std::move(completion));
}

void MainThreadQueue::RunPending() {
  // What a completion posts runs in the next frame, as a real SDK's callbacks would.
  auto batch = std::exchange(State().pending, {});
  for (auto& completion : batch) {
    try {
      completion();
    } catch (const std::exception& e) {
      engine::Log::Error("store callback failed: {}", e.what());
    }
  }
}

void MainThreadQueue::Attach() {
  auto& s = State();
  if (s.hook) engine::Engine::RemoveHook(s.hook);
  s.hook = engine::Engine::AddHook(engine::FramePhase::Routines, [] { RunPending(); });
}

void MainThreadQueue::Clear() {
  auto& s = State();
  s.pending.clear();
  if (s.hook) engine::Engine::RemoveHook(s.hook);
  s.hook = 0;
}

}  // namespace store
