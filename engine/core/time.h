#pragma once

#include <cstdint>

namespace engine {

// The engine's clocks, read on the main thread. The frame loop advances them once per frame:
// from the steady clock, or by a fixed step in fixed-step mode (tests, --fixed-dt), in which
// both the scaled and the real clock move by exactly the step.
class Time {
 public:
  static float time();                  // scaled game time since start; still at time scale 0
  static float realtimeSinceStartup();  // unscaled, no pause affects it
  static float deltaTime();             // scaled delta of this frame
  static float unscaledDeltaTime();
  static float timeScale();
  static void SetTimeScale(float scale);
  static std::int64_t frameCount();

  static void SetFixedStep(float seconds);  // 0 returns to the steady clock
  static float fixedStep();

  // Called by the frame loop at the start of each frame.
  static void BeginFrame();
  // Back to time zero with scale 1; the fixed step is kept.
  static void Reset();
};

}  // namespace engine
