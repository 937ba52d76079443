/*
 * Checks that the enum, the names and the curves agree. One case takes every Ease to its name and
 * back and tries times at and beyond both ends; the other compares chosen points with values
 * worked out from the formulas.
 */
#include "engine/tween/ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace engine::tween {
namespace {

TEST(EaseTest, EveryEaseParsesFromItsNameAndIsPinnedAtBothEnds) {
  // InOutBounce has to stay the last enumerator, or the loop misses those after it.
  for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
    const auto ease = static_cast<Ease>(i);
    const auto name = ToString(ease);
    ASSERT_EQ(ParseEase(name), ease) << name;
    EXPECT_EQ(Evaluate(ease, 0), 0.0f) << name;
    EXPECT_EQ(Evaluate(ease, 1), 1.0f) << name;
    EXPECT_EQ(Evaluate(ease, -3), 0.0f) << name;
    EXPECT_EQ(Evaluate(ease, 7), 1.0f) << name;
  }
  EXPECT_FALSE(ParseEase("outquad"));
  EXPECT_FALSE(ParseEase(""));
  EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

TEST(EaseTest, CurvesHaveTheirTextbookValues) {
  const float pi = std::numbers::pi_v<float>;
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  // OutQuad at 0.25 is 1 - 0.75 * 0.75 = 0.4375. InBack at 0.5 is 0.25 * (1.35079 - 1.70158),
  // about -0.088, so below the start.
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::OutQuad, 0.25f, 0.4375f},
      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::InSine, 0.5f, 1 - std::cos(pi / 4)},
      {Ease::OutSine, 0.5f, std::sin(pi / 4)},
      // Back pulls below the start before it goes: s = 1.70158.
      {Ease::InBack, 0.5f, 0.25f * (2.70158f * 0.5f - 1.70158f)},
      {Ease::OutBounce, 0.2f, 7.5625f * 0.04f},
      {Ease::InExpo, 0.5f, std::pow(2.0f, -5.0f)},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f) << ToString(c.ease) << " at " << c.t;
  }
}

}  // namespace
}  // namespace engine::tween
