#pragma once

#include <array>
#include <random>
#include <vector>

namespace engine::tween {

// The shape of a shake: `vibrato` full oscillations over the time fraction 0..1, each along its
// own direction, the direction of each turned from the one before by up to `randomness` degrees
// either way (the first drawn at random). With `fadeOut` the swing dies down linearly to 0.
// Offsets are unit-sized per axis (multiply by the strength) and exactly 0 at t = 0 and t = 1.
class ShakeCurve {
 public:
  // `axes` 1 shakes along x only (a rotation about z), 2 in the x-y plane.
  ShakeCurve(int axes, int vibrato, float randomness, bool fadeOut, std::mt19937_64& random);

  std::array<float, 3> Offset(float t) const;
  int vibrato() const { return static_cast<int>(directions_.size()); }

 private:
  std::vector<std::array<float, 2>> directions_;
  bool fadeOut_;
};

}  // namespace engine::tween
