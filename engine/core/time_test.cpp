/*
 * Steps the clocks by 0.5 through scales 1, 0 and 2, expecting game time 0.5, 0.5 and 1.5.
 */
#include "engine/core/time.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(TimeTest, FixedStepAdvancesBothClocksAndScaleZeroStopsTheGameClock) {
  Time::SetFixedStep(0.5f);
  // Must follow SetFixedStep or precede it equally well, because a reset keeps the step.
  Time::Reset();
  Time::BeginFrame();
  EXPECT_FLOAT_EQ(Time::time(), 0.5f);
  EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 0.5f);
  Time::SetTimeScale(0);
  Time::BeginFrame();
  EXPECT_FLOAT_EQ(Time::time(), 0.5f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.0f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.5f);
  EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 1.0f);
  Time::SetTimeScale(2);
  Time::BeginFrame();
  EXPECT_FLOAT_EQ(Time::time(), 1.5f);
  EXPECT_EQ(Time::frameCount(), 3);
}

}  // namespace
}  // namespace engine
