/*
 * Holds all clock values in one static record that BeginFrame advances and the getters read, so
 * values stay constant within a frame. Game time adds up scaled deltas, while real time ignores
 * the scale.
 */
#include "engine/core/time.h"

#include <algorithm>
#include <chrono>

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

// Above this a frame's delta is cut, so a stall (a debugger, a slow load) does not make
// every timer and tween jump at once.
constexpr double kMaxDelta = 0.25;

struct Clocks {
  Clock::time_point start = Clock::now();
  // Copies `start`, which must therefore stay declared before it.
  Clock::time_point lastFrame = start;
  double scaled = 0;
  double real = 0;
  double delta = 0;
  double unscaledDelta = 0;
  float scale = 1;
  float fixedStep = 0;
  std::int64_t frames = 0;
};

Clocks& State() {
  static Clocks clocks;
  return clocks;
}

}  // namespace

float Time::time() { return static_cast<float>(State().scaled); }
float Time::realtimeSinceStartup() { return static_cast<float>(State().real); }
float Time::deltaTime() { return static_cast<float>(State().delta); }
float Time::unscaledDeltaTime() { return static_cast<float>(State().unscaledDelta); }
float Time::timeScale() { return State().scale; }
void Time::SetTimeScale(float scale) { State().scale = std::max(0.0f, scale); }
std::int64_t Time::frameCount() { return State().frames; }
void Time::SetFixedStep(float seconds) { State().fixedStep = std::max(0.0f, seconds); }
float Time::fixedStep() { return State().fixedStep; }

void Time::BeginFrame() {
  auto& s = State();
  double step;
  if (s.fixedStep > 0) {
    step = s.fixedStep;
    s.real += step;
  } else {
    auto now = Clock::now();
    // Only the delta is cut. After a stall of 2 s it is 0.25, while the real clock below still
    // moves by the full 2 s.
    step = std::min(kMaxDelta, std::chrono::duration<double>(now - s.lastFrame).count());
    s.lastFrame = now;
    s.real = std::chrono::duration<double>(now - s.start).count();
  }
  s.unscaledDelta = step;
  // Scaling follows the cut, so at scale 2 the game delta can reach 0.5.
  s.delta = step * s.scale;
  s.scaled += s.delta;
  ++s.frames;
}

void Time::Reset() {
  auto& s = State();
  float fixed = s.fixedStep;
  s = Clocks{};
  s.fixedStep = fixed;
}

}  // namespace engine
