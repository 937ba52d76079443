#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "engine/tween/ease.h"
#include "engine/tween/tween.h"

namespace engine::tween::detail {

// The state of one tween, shared between the runner and its handles. What it animates lives
// in the same allocation (TweenOf), so a step touches few cache lines.
struct TweenCore {
  virtual ~TweenCore() = default;
  // Once, at the first step after the delay: reads the start value of the property.
  virtual void Begin() {}
  // With the eased fraction (0 at the start value, 1 at the end value).
  virtual void Apply(float eased) = 0;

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
  bool unscaled = false;  // runs on the unscaled clock (a time scale of 0 does not stop it)
};

// A plan has Begin() and Apply(float).
template <typename Plan>
struct TweenOf final : TweenCore {
  explicit TweenOf(Plan p) : plan(std::move(p)) {}
  void Begin() override { plan.Begin(); }
  void Apply(float eased) override { plan.Apply(eased); }
  Plan plan;
};

}  // namespace engine::tween::detail
