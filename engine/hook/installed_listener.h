/*
 * Registers a pair of engine destroy callbacks and notices by itself when the engine lets go of
 * them. Both registered lambdas share one token, and when its last copy dies the destructor clears
 * the installed flag, so the next Ensure registers them again.
 */
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "engine/core/engine.h"

namespace engine {

class Component;
class GameObject;

// Destroy listeners that a subsystem installs on first use and that come back after
// Engine::Shutdown dropped them (see InstalledHook).
class InstalledDestroyListeners {
 public:
  InstalledDestroyListeners(std::function<void(GameObject*)> onObject, std::function<void(Component*)> onComponent)
      : onObject_(std::move(onObject)), onComponent_(std::move(onComponent)) {}
  InstalledDestroyListeners(const InstalledDestroyListeners&) = delete;
  InstalledDestroyListeners& operator=(const InstalledDestroyListeners&) = delete;

  void Ensure() {
    if (installed_) return;
    installed_ = true;
    auto token = std::make_shared<Token>(this);
    if (onObject_) Engine::AddObjectDestroyedListener([token, fn = onObject_](GameObject* o) { fn(o); });
    if (onComponent_) Engine::AddComponentDestroyedListener([token, fn = onComponent_](Component* c) { fn(c); });
  }

 private:
  // Holds a plain pointer back to the owner, so the owner must stay alive and in place for as long
  // as the listeners are registered.
  struct Token {
    explicit Token(InstalledDestroyListeners* owner) : owner(owner) {}
    ~Token() { owner->installed_ = false; }
    InstalledDestroyListeners* owner;
  };

  std::function<void(GameObject*)> onObject_;
  std::function<void(Component*)> onComponent_;
  bool installed_ = false;
};

}  // namespace engine
