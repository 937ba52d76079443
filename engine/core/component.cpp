/*
 * Turns changes of state into lifecycle hooks: Refresh compares the wanted live state with live_
 * and calls OnEnable or OnDisable only when they differ, so a repeated call does nothing.
 */
#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace engine {

Component::~Component() {
  GameObject::TouchHierarchy();
  Engine::Unregister(this);
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  GameObject::TouchHierarchy();
  Refresh();
}

void Component::Refresh() {
  if (destroyed_ || !gameObject_) return;
  bool active = gameObject_->activeInHierarchy();
  if (active && !awoken_) {
    awoken_ = true;
    Awake();
  }
  // Read after Awake, which may have disabled or destroyed this component.
  bool shouldBeLive = active && enabled_ && !destroyed_;
  if (shouldBeLive == live_) return;
  live_ = shouldBeLive;
  if (live_) {
    OnEnable();
  } else {
    OnDisable();
  }
}

void Component::RunStartAndUpdate() {
  if (!started_) {
    started_ = true;
    Start();
    if (!live_) return;
  }
  Update();
}

void Component::RunOnDestroy() {
  if (destroyed_) return;
  if (live_) {
    live_ = false;
    OnDisable();
  }
  destroyed_ = true;
  GameObject::TouchHierarchy();
  // A component that never became active gets no OnDestroy, but listeners still hear of it.
  if (awoken_) OnDestroy();
  Engine::NotifyComponentDestroyed(this);
}

}  // namespace engine
