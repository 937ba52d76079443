#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>

#include "engine/tween/tween.h"

namespace engine {
class GameObject;
}

namespace engine::tween {

// The tween runner. Every running tween advances once a frame, in the frame's tween step, by
// the scaled delta (a time scale of 0 freezes them); a tween made during a frame takes its
// first step in the next one, so it ends `duration` seconds of game time after it was made.
// Tweens run whether or not their objects are shown. Main thread only.
class Tweens {
 public:
  // A tween over a generic property: `begin` reads the start value, `apply` gets the eased
  // fraction. The building block of the typed tweens.
  static Tween Start(float duration, std::function<void()> begin, std::function<void(float)> apply);
  // The same for a tween made by a typed factory (see tween_core.h).
  static Tween Adopt(std::shared_ptr<detail::TweenCore> core, float duration);

  // Kills every tween whose target is `target`; returns how many. With `complete` each first
  // jumps to its end and runs its completion.
  static int Kill(const void* target, bool complete = false);
  // Kills, without completion, the tweens linked to `object` (an object being destroyed).
  static int KillLinked(const GameObject* object);
  static void KillAll();

  static int runningCount();
  static int runningCount(const void* target);

  // The generator behind shake directions; reseed it for repeatable shakes.
  static std::mt19937_64& random();
  static void Seed(std::uint64_t seed);

  // One step of every tween by `deltaTime` (the unscaled ones by `unscaledDeltaTime`); the
  // frame loop calls it with the frame's deltas.
  static void Step(float deltaTime, float unscaledDeltaTime);
  static void Step(float deltaTime) { Step(deltaTime, deltaTime); }
};

}  // namespace engine::tween
