/*
 * Tests the tween runner through FloatTo, whose setters write to local variables, so no scene
 * object is needed. The fixture fixes the frame at 0.25 s, and each test runs a counted number of
 * frames and compares the values written, the completions and the running count. Between them they
 * cover timing, loops, delays, killing, chained tweens, exceptions and shutdown. Many setters
 * capture locals by reference, so a tween must not be stepped once those locals are gone.
 */
#include "engine/tween/tweens.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/memory_log_sink.h"
#include "engine/core/time.h"
#include "engine/tween/value_tweens.h"

namespace engine::tween {
namespace {

class TweensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::SetFixedStep(0.25f);
  }

  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::RunFrame();
  }
};

TEST_F(TweensTest, DefaultEaseIsOutQuadOnTheScaledClockAndCompletionRunsOnce) {
  float value = -1;
  int completions = 0;
  auto tween = FloatTo(0, 100, 1, [&](float v) { value = v; }).OnComplete([&] { ++completions; });
  // OutQuad is 1 - (1 - t)^2: at t = 0.25 that is 1 - 0.5625 = 0.4375, or 43.75 of 100.
  const float expected[] = {43.75f, 75, 93.75f, 100};
  for (float e : expected) {
    Engine::RunFrame();
    EXPECT_FLOAT_EQ(value, e);
  }
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(tween.isActive());
  Frames(3);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Tweens::runningCount(), 0);
}

TEST_F(TweensTest, TimeScaleZeroFreezesAndScaleTwoHurries) {
  float value = 0;
  FloatTo(0, 1, 2, [&](float v) { value = v; }).SetEase(Ease::Linear);
  Frames(2);
  EXPECT_FLOAT_EQ(value, 0.25f);
  Time::SetTimeScale(0);
  Frames(10);
  EXPECT_FLOAT_EQ(value, 0.25f);
  Time::SetTimeScale(2);
  // At scale 2 one frame is worth 0.5 s, a quarter of the 2 s tween, which takes the value from
  // 0.25 to 0.5 in a single step.
  Engine::RunFrame();
  EXPECT_FLOAT_EQ(value, 0.5f);
  Time::SetTimeScale(1);
  Frames(4);
  EXPECT_FLOAT_EQ(value, 1.0f);
  EXPECT_EQ(Tweens::runningCount(), 0);
}

TEST_F(TweensTest, TweenMadeDuringAFrameEndsItsDurationAfterTheTimeItWasMade) {
  std::vector<float> seen;
  float startedAt = -1;
  Engine::HookId hook = 0;
  // The hook captures its own id by reference, because AddHook returns it only after the lambda is
  // built. It removes itself on its first run, or each later frame would start another tween.
  hook = Engine::AddHook(FramePhase::Routines, [&] {
    startedAt = Time::time();
    FloatTo(0, 1, 0.5f, [&](float v) { seen.push_back(v); }).SetEase(Ease::Linear);
    Engine::RemoveHook(hook);
  });
  Engine::RunFrame();
  // The tween was made during this frame and takes its first step in the next, so nothing has been
  // written yet.
  EXPECT_TRUE(seen.empty());
  Frames(2);
  EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f}));
  EXPECT_FLOAT_EQ(Time::time() - startedAt, 0.5f);
}

TEST_F(TweensTest, LoopsRestartOrYoyo) {
  struct Case {
    int loops;
    LoopType type;
    int frames;
    std::vector<float> expected;  // after each frame, Linear over 0.5 s
    bool completes;
  };
  const Case cases[] = {
      // A step that lands on a loop's end starts the next loop.
      {3, LoopType::Restart, 6, {0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 1.0f}, true},
      {2, LoopType::Yoyo, 4, {0.5f, 1.0f, 0.5f, 0.0f}, true},
      {3, LoopType::Yoyo, 6, {0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 1.0f}, true},
      {-1, LoopType::Yoyo, 9, {0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 1.0f, 0.5f, 0.0f, 0.5f}, false},
      {0, LoopType::Yoyo, 2, {0.5f, 1.0f}, true},
  };
  for (const auto& c : cases) {
    std::vector<float> seen;
    int completions = 0;
    auto tween = FloatTo(0, 1, 0.5f, [&](float v) { seen.push_back(v); })
                     .SetEase(Ease::Linear)
                     .SetLoops(c.loops, c.type)
                     .OnComplete([&] { ++completions; });
    Frames(c.frames);
    EXPECT_EQ(seen, c.expected) << c.loops;
    EXPECT_EQ(completions, c.completes ? 1 : 0) << c.loops;
    EXPECT_EQ(tween.isActive(), !c.completes) << c.loops;
    // The endless case is still running here and writes to `seen` and `completions`, which go out
    // of scope with this pass, so it has to be killed. On the finished cases the call does
    // nothing.
    tween.Kill();
    Frames(4);
    EXPECT_EQ(completions, c.completes ? 1 : 0);
  }
}

TEST_F(TweensTest, YoyoMirrorsTheEaseOnTheWayBack) {
  std::vector<float> seen;
  FloatTo(0, 1, 1, [&](float v) { seen.push_back(v); }).SetEase(Ease::InQuad).SetLoops(2, LoopType::Yoyo);
  Frames(8);
  ASSERT_EQ(seen.size(), 8u);
  // The way back retraces the way out.
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(seen[static_cast<std::size_t>(i)], seen[static_cast<std::size_t>(6 - i)]);
  EXPECT_FLOAT_EQ(seen[3], 1.0f);
  EXPECT_FLOAT_EQ(seen[7], 0.0f);
}

TEST_F(TweensTest, KillByTargetLeavesOtherTargetsAloneAndCompletesOnlyWhenAsked) {
  // The two ints serve only as addresses: targets are matched by pointer and their values are not
  // read.
  int a = 0, b = 0;
  float va = 0, vb = 0, vc = 0;
  int completedA = 0, completedB = 0, completedC = 0;
  FloatTo(0, 1, 1, [&](float v) { va = v; }).SetTarget(&a).OnComplete([&] { ++completedA; });
  FloatTo(0, 1, 1, [&](float v) { vb = v; }).SetTarget(&a).SetLoops(-1, LoopType::Yoyo);
  FloatTo(0, 1, 1, [&](float v) { vc = v; }).SetTarget(&b).OnComplete([&] { ++completedC; });
  Engine::RunFrame();
  EXPECT_EQ(Tweens::runningCount(&a), 2);
  EXPECT_EQ(Tweens::Kill(&a), 2);
  const float frozenA = va, frozenB = vb;
  Frames(2);
  EXPECT_EQ(va, frozenA);
  EXPECT_EQ(vb, frozenB);
  EXPECT_EQ(completedA, 0);
  EXPECT_GT(vc, frozenA);
  EXPECT_EQ(Tweens::Kill(&b, /*complete=*/true), 1);
  EXPECT_EQ(vc, 1.0f);
  EXPECT_EQ(completedC, 1);
  EXPECT_EQ(completedB, 0);
  // The completed tween no longer counts as running, so a second kill finds nothing.
  EXPECT_EQ(Tweens::Kill(&b), 0);
  EXPECT_EQ(Tweens::runningCount(), 0);
}

TEST_F(TweensTest, GetterTweensReadTheirStartWhenTheyBeginAfterTheDelay) {
  float property = 0;
  FloatTo([&] { return property; }, [&](float v) { property = v; }, 10, 0.5f).SetEase(Ease::Linear).SetDelay(0.5f);
  property = 4;  // changed after the tween was made, before it began
  Engine::RunFrame();
  EXPECT_EQ(property, 4);
  property = 6;
  Engine::RunFrame();  // the delay ends exactly here: begins at 6, no time left over
  EXPECT_FLOAT_EQ(property, 6);
  // Half of the 0.5 s duration has passed, so the value is midway between the start of 6 and the
  // end of 10.
  Engine::RunFrame();
  EXPECT_FLOAT_EQ(property, 8);
  Engine::RunFrame();
  EXPECT_FLOAT_EQ(property, 10);
}

TEST_F(TweensTest, EndedTweensLetGoOfWhatTheyHold) {
  for (bool kill : {false, true}) {
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    int target = 0;
    FloatTo(0, 1, kill ? 10 : 0.25f, [held](float v) { *held = static_cast<int>(v); })
        .SetTarget(&target)
        .SetLoops(kill ? -1 : 1);
    // From here the setter's captured copy is the only owner, so the weak pointer expires once the
    // tween lets its setter go. No handle is kept either, since a handle shares ownership of the
    // tween's state.
    held.reset();
    Engine::RunFrame();
    if (kill) {
      EXPECT_FALSE(watch.expired());
      Tweens::Kill(&target);
      // The release is checked a frame after the kill, so the runner may drop a killed tween as
      // late as its next step.
      Engine::RunFrame();
    }
    EXPECT_TRUE(watch.expired()) << kill;
  }
}

TEST_F(TweensTest, ZeroDurationJumpsToTheEndAtItsFirstStep) {
  float value = 0;
  int completions = 0;
  FloatTo(0, 3, 0, [&](float v) { value = v; }).OnComplete([&] { ++completions; });
  // Even with no duration nothing is written when the tween is made; the jump waits for the first
  // step.
  EXPECT_EQ(value, 0);
  Engine::RunFrame();
  EXPECT_EQ(value, 3);
  EXPECT_EQ(completions, 1);
}

TEST_F(TweensTest, ACompletionMayChainATweenOnTheSameTarget) {
  int target = 0;
  std::vector<float> seen;
  FloatTo(0, 1, 0.25f, [&](float v) { seen.push_back(v); }).SetTarget(&target).SetEase(Ease::Linear).OnComplete([&] {
    FloatTo(1, 0, 0.5f, [&](float v) { seen.push_back(v); }).SetTarget(&target).SetEase(Ease::Linear);
  });
  Frames(3);
  // The first frame writes 1 and completes; the chained tween then takes two frames over its 0.5
  // s, writing 0.5 and 0.
  EXPECT_EQ(seen, (std::vector<float>{1.0f, 0.5f, 0.0f}));
}

TEST_F(TweensTest, AThrowingStepIsLoggedAndOnlyThatTweenStops) {
  auto sink = std::make_shared<MemoryLogSink>();
  Log::AddSink(sink);
  float good = 0;
  int calls = 0;
  FloatTo(0, 1, 1, [&](float) {
    ++calls;
    throw std::runtime_error("broken setter");
  });
  // Made after the throwing tween, this one shows that the exception does not cut the step short
  // for the others.
  FloatTo(0, 1, 1, [&](float v) { good = v; }).SetEase(Ease::Linear);
  Frames(4);
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(good, 1);
  EXPECT_TRUE(sink->Contains("broken setter"));
  Log::RemoveSink(sink);
}

TEST_F(TweensTest, ShutdownDropsRunningTweensAndTheRunnerComesBack) {
  float old = 0, fresh = 0;
  int completions = 0;
  FloatTo(0, 1, 1, [&](float v) { old = v; }).OnComplete([&] { ++completions; });
  Engine::RunFrame();
  const float stopped = old;
  Engine::Shutdown();
  EXPECT_EQ(Tweens::runningCount(), 0);
  FloatTo(0, 1, 0.25f, [&](float v) { fresh = v; });
  Frames(4);
  // The dropped tween neither moves on nor completes, even though frames run again for the new
  // one.
  EXPECT_EQ(old, stopped);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(fresh, 1);
}

TEST_F(TweensTest, HandlesOutliveTheirTweensAndUnknownEaseNamesKeepTheEase) {
  auto sink = std::make_shared<MemoryLogSink>();
  Log::AddSink(sink);
  float value = 0;
  // "Wobbly" is no known ease, so it logs a warning and InSine, set just before, stays in force.
  auto tween = FloatTo(0, 1, 0.5f, [&](float v) { value = v; }).SetEase("InSine").SetEase("Wobbly");
  EXPECT_TRUE(sink->Contains("Wobbly"));
  Engine::RunFrame();
  EXPECT_NEAR(value, Evaluate(Ease::InSine, 0.5f), 1e-6f);
  Frames(1);
  EXPECT_FALSE(tween.isActive());
  tween.Kill(true);
  // The tween has ended, so these settings must neither revive it nor run the callback, which
  // would fail the test.
  tween.SetLoops(-1).SetEase(Ease::Linear).OnComplete([] { FAIL(); });
  Frames(2);
  // A default handle has no tween state behind it at all, and its calls must cope with that too.
  Tween empty;
  empty.Kill();
  EXPECT_FALSE(empty.isActive());
  Log::RemoveSink(sink);
}

}  // namespace
}  // namespace engine::tween
