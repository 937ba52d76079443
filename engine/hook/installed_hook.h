#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "engine/core/engine.h"

namespace engine {

// A frame hook that a subsystem installs on first use. Engine::Shutdown drops every hook; this
// one notices (the token captured by the hook goes away with it), tells its owner so state that
// belonged to the old engine can be dropped, and goes back in at the next Ensure.
// `onDropped` must not call into the engine: it runs while the engine clears its hooks.
class InstalledHook {
 public:
  InstalledHook(FramePhase phase, std::function<void()> run, std::function<void()> onDropped = {})
      : phase_(phase), run_(std::move(run)), onDropped_(std::move(onDropped)) {}
  InstalledHook(const InstalledHook&) = delete;
  InstalledHook& operator=(const InstalledHook&) = delete;

  void Ensure() {
    if (installed_) return;
    installed_ = true;
    auto token = std::make_shared<Token>(this);
    Engine::AddHook(phase_, [token, run = run_] { run(); });
  }
  bool installed() const { return installed_; }

 private:
  struct Token {
    explicit Token(InstalledHook* hook) : hook(hook) {}
    ~Token() {
      hook->installed_ = false;
      if (hook->onDropped_) hook->onDropped_();
    }
    InstalledHook* hook;
  };

  FramePhase phase_;
  std::function<void()> run_;
  std::function<void()> onDropped_;
  bool installed_ = false;
};

}  // namespace engine
