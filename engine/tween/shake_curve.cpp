/*
 * Draws the random directions once, in the constructor; after that Offset depends on t alone, so a
 * curve can be sampled in any order and repeatedly with the same result.
 */
#include "engine/tween/shake_curve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::tween {
namespace {

// Uniform in [0, 1) from the top 24 bits, the same on every standard library.
float Unit(std::mt19937_64& random) { return static_cast<float>(random() >> 40) * (1.0f / 16777216.0f); }

float Radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180.0f; }

}  // namespace

ShakeCurve::ShakeCurve(int axes, int vibrato, float randomness, bool fadeOut, std::mt19937_64& random)
    : fadeOut_(fadeOut) {
  // Offset takes the last index as size minus 1, so there must be at least one direction.
  vibrato = std::max(1, vibrato);
  randomness = std::clamp(randomness, 0.0f, 180.0f);
  directions_.reserve(static_cast<std::size_t>(vibrato));
  if (axes <= 1) {
    // Along one axis a direction turned by an angle keeps its projection: cos of the turn.
    const float sign = Unit(random) < 0.5f ? -1.0f : 1.0f;
    // Each turn is measured from the axis itself, so turns do not add up: 60 degrees leaves half
    // the swing, and more than 90 flips it.
    for (int i = 0; i < vibrato; ++i) {
      float turn = Radians((Unit(random) * 2 - 1) * randomness);
      directions_.push_back({sign * std::cos(turn), 0});
    }
    return;
  }
  float angle = Radians(Unit(random) * 360);
  for (int i = 0; i < vibrato; ++i) {
    if (i > 0) angle += Radians((Unit(random) * 2 - 1) * randomness);
    directions_.push_back({std::cos(angle), std::sin(angle)});
  }
}

std::array<float, 3> ShakeCurve::Offset(float t) const {
  if (t <= 0 || t >= 1) return {0, 0, 0};
  const auto count = static_cast<float>(directions_.size());
  const float cycles = t * count;
  // With 10 directions, t = 0.225 gives cycles 2.25: direction 2, a quarter through, where the
  // sine peaks. The min covers a t just below 1 whose product rounds up to the count.
  const auto index = std::min(directions_.size() - 1, static_cast<std::size_t>(cycles));
  const float swing = std::sin(2 * std::numbers::pi_v<float> * (cycles - static_cast<float>(index)));
  const float envelope = fadeOut_ ? 1 - t : 1;
  const auto& d = directions_[index];
  return {d[0] * swing * envelope, d[1] * swing * envelope, 0};
}

}  // namespace engine::tween
