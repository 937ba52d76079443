#include "sdk/store/main_thread_queue.h"

#include <exception>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/hook/installed_hook.h"

namespace store {
namespace {

struct QueueState {
  std::vector<std::function<void()>> pending;
  engine::InstalledHook hook{engine::FramePhase::Routines, [] { MainThreadQueue::RunPending(); }};
};

// Never freed: the frame loop's hook list may outlive any static here.
QueueState& State() {
  static QueueState* state = new QueueState;
  return *state;
}

}  // namespace

void MainThreadQueue::Post(std::function<void()> completion) {
  auto& s = State();
  s.hook.Ensure();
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

void MainThreadQueue::Clear() { State().pending.clear(); }

bool MainThreadQueue::Empty() { return State().pending.empty(); }

}  // namespace store
