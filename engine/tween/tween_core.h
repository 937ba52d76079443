#pragma once

#include <cstdint>
#include <functional>

#include "engine/tween/ease.h"
#include "engine/tween/tween.h"

namespace engine::tween::detail {

// The state of one tween, shared between the runner and its handles.
struct TweenCore {
  // Called once, at the first step after the delay: reads the start value of the property.
  std::function<void()> begin;
  // Called with the eased fraction (0 at the start value, 1 at the end value).
  std::function<void(float)> apply;
  std::function<void()> onComplete;

  const void* target = nullptr;
  GameObject* link = nullptr;
  float duration = 0;
  float delay = 0;
  float elapsed = 0;  // in the current loop
  Ease ease = kDefaultEase;
  LoopType loopType = LoopType::Restart;
  int loops = 1;
  int completedLoops = 0;
  std::int64_t createdFrame = 0;
  bool begun = false;
  bool alive = true;
};

}  // namespace engine::tween::detail
