/*
 * Samples finished curves densely and checks their properties rather than fixed numbers: the same
 * shake for the same seed, rest at both ends, the fade, the count of oscillations and the bounds
 * on one axis. The generators have fixed seeds, so a failure repeats.
 */
#include "engine/tween/shake_curve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine::tween {
namespace {

std::vector<std::array<float, 3>> Sample(const ShakeCurve& curve, int steps) {
  std::vector<std::array<float, 3>> out;
  // Both ends are included, so this gives steps + 1 samples.
  for (int i = 0; i <= steps; ++i) out.push_back(curve.Offset(static_cast<float>(i) / static_cast<float>(steps)));
  return out;
}

TEST(ShakeCurveTest, TheSameSeedGivesTheSameShakeAndAnotherSeedAnother) {
  std::mt19937_64 a(42), b(42), c(43);
  auto sa = Sample(ShakeCurve(2, 10, 90, true, a), 200);
  auto sb = Sample(ShakeCurve(2, 10, 90, true, b), 200);
  auto sc = Sample(ShakeCurve(2, 10, 90, true, c), 200);
  EXPECT_EQ(sa, sb);
  EXPECT_NE(sa, sc);
}

TEST(ShakeCurveTest, StartsAndEndsAtRestAndFadesOutLinearly) {
  std::mt19937_64 random(7);
  for (bool fadeOut : {true, false}) {
    ShakeCurve curve(2, 10, 90, fadeOut, random);
    EXPECT_EQ(curve.Offset(0), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(curve.Offset(1), (std::array<float, 3>{0, 0, 0}));
    float peak = 0;
    for (int i = 1; i < 1000; ++i) {
      float t = static_cast<float>(i) / 1000;
      auto o = curve.Offset(t);
      float length = std::hypot(o[0], o[1]);
      EXPECT_EQ(o[2], 0.0f);
      // A direction in the plane has length 1, so the envelope bounds the offset; the 1e-5 allows
      // for rounding.
      EXPECT_LE(length, (fadeOut ? 1 - t : 1) + 1e-5f) << t;
      // With 10 oscillations the first one fills t below 0.1 and peaks at 0.025, where the fade
      // still leaves 0.975.
      if (t < 0.1f) peak = std::max(peak, length);
    }
    // The first oscillation reaches nearly the full strength.
    EXPECT_GT(peak, 0.85f);
  }
}

TEST(ShakeCurveTest, VibratoCountsOscillationsAndRandomnessBendsTheirDirections) {
  struct Case {
    int vibrato;
    float randomness;
    bool straight;  // every oscillation along one line
  };
  // The last row asks for 0 oscillations and gets 1, the least the constructor allows.
  const Case cases[] = {{1, 0, true}, {4, 0, true}, {10, 0, true}, {10, 90, false}, {0, 0, true}};
  for (const auto& c : cases) {
    std::mt19937_64 random(3);
    ShakeCurve curve(2, c.vibrato, c.randomness, false, random);
    const int expectedCycles = std::max(1, c.vibrato);
    EXPECT_EQ(curve.vibrato(), expectedCycles);
    // The swing along the first direction changes sign twice per oscillation (once inside it,
    // once at its boundary), minus the final return to rest.
    auto first = curve.Offset(0.25f / static_cast<float>(expectedCycles));
    // A quarter into the first oscillation the sine is at its peak, so this is the first direction
    // at full length.
    float dx = first[0], dy = first[1];
    int signChanges = 0;
    float last = 0;
    bool offLine = false;
    for (int i = 1; i < 4000; ++i) {
      auto o = curve.Offset(static_cast<float>(i) / 4000);
      // The dot product gives the swing along the first direction; the cross product below is 0
      // while the offset stays on that line.
      float along = o[0] * dx + o[1] * dy;
      float across = o[0] * dy - o[1] * dx;
      if (std::abs(across) > 1e-3f) offLine = true;
      // Samples of exactly 0 are passed over, so a crossing that lands on one still counts once.
      if (along != 0 && last != 0 && (along > 0) != (last > 0)) ++signChanges;
      if (along != 0) last = along;
    }
    if (c.straight) {
      EXPECT_FALSE(offLine) << c.vibrato;
      // Four oscillations cross zero at t = 1/8, 2/8 and so on to 7/8, which is 2 * 4 - 1 = 7
      // changes.
      EXPECT_EQ(signChanges, 2 * expectedCycles - 1) << c.vibrato;
    } else {
      EXPECT_TRUE(offLine);
    }
  }
}

TEST(ShakeCurveTest, OneAxisShakesStayOnTheAxisWithinTheStrength) {
  std::mt19937_64 random(11);
  ShakeCurve curve(1, 10, 90, true, random);
  bool moved = false;
  for (int i = 1; i < 500; ++i) {
    auto o = curve.Offset(static_cast<float>(i) / 500);
    EXPECT_EQ(o[1], 0.0f);
    // The cosine of the turn, the sine and the envelope are each at most 1 in size, and so is
    // their product.
    EXPECT_LE(std::abs(o[0]), 1.0f);
    moved = moved || std::abs(o[0]) > 0.1f;
  }
  EXPECT_TRUE(moved);
}

}  // namespace
}  // namespace engine::tween
