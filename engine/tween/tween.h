#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/tween/ease.h"

namespace engine {
class GameObject;
}

namespace engine::tween {

// Restart plays every loop from the start; Yoyo plays every second loop backwards.
enum class LoopType { Restart, Yoyo };

namespace detail {
struct TweenCore;
}

// A handle to one running tween. Settings chain and apply from the tween's next step; a handle
// outlives its tween safely (calls on a finished tween do nothing). Main thread only.
class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<detail::TweenCore> core) : core_(std::move(core)) {}

  Tween& SetEase(Ease ease);
  // An unknown name logs a warning and keeps the current ease.
  Tween& SetEase(std::string_view name);
  // `loops` -1 runs for ever (no completion); 0 and 1 both mean a single play.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  Tween& SetDelay(float seconds);
  // With `unscaled`, the tween advances by the unscaled delta (interface feedback that must
  // not freeze when the game's time scale is 0).
  Tween& SetUpdate(bool unscaled);
  Tween& OnComplete(std::function<void()> callback);
  // What Kill(target) matches; transform and graphic tweens set it themselves.
  Tween& SetTarget(const void* target);
  // The tween dies, without completing, when this object is destroyed.
  Tween& SetLink(GameObject* object);

  // Stops the tween. With `complete` it first jumps to its end value and runs its completion.
  void Kill(bool complete = false);

  // Neither completed nor killed.
  bool isActive() const;
  float duration() const;
  // Time fraction reached in the current loop, 0..1.
  float progress() const;
  int completedLoops() const;
  const void* target() const;

  explicit operator bool() const { return isActive(); }

 private:
  std::shared_ptr<detail::TweenCore> core_;
};

}  // namespace engine::tween
