#include "client/foundation/timer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/memory_log_sink.h"
#include "engine/core/time.h"

namespace foundation {
namespace {

using engine::Time;

// Frames of 0.01 s; a pass per frame as the singleton runs it.
class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::SetFixedStep(0.01f);
    Time::Reset();
  }

  static void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      Time::BeginFrame();
      Timer::UpdatePass();
    }
  }
};

TEST_F(TimerTest, IdsStartAtOneAndAreNeverReused) {
  EXPECT_EQ(Timer::Add(1, [] { return false; }), 1);
  EXPECT_EQ(Timer::Add(1, [] { return false; }), 2);
  Timer::DeleteAll();
  EXPECT_EQ(Timer::Add(1, [] { return false; }), 3);
}

struct DueCase {
  const char* name;
  float delay;
  float interval;
  bool callbackReturns;
  bool realTime;
  float timeScale;
  int frames;  // of 0.01 s
  int expectedFires;
};

class TimerDueTest : public TimerTest, public ::testing::WithParamInterface<DueCase> {};

TEST_P(TimerDueTest, FiresAsOften) {
  const auto& c = GetParam();
  Time::SetTimeScale(c.timeScale);
  int fires = 0;
  Timer::Add(
      c.delay, c.interval,
      [&] {
        ++fires;
        return c.callbackReturns;
      },
      c.realTime);
  Frames(c.frames);
  EXPECT_EQ(fires, c.expectedFires);
}

INSTANTIATE_TEST_SUITE_P(Rules, TimerDueTest,
                         ::testing::Values(
                             // A one-shot timer with delay 0 fires in the first pass after its creation, once.
                             DueCase{"oneShotDelayZero", 0, -1, false, false, 1, 10, 1},
                             // One-shot fires once even when its callback asks to go on.
                             DueCase{"oneShotReturningTrue", 0.05f, -1, true, false, 1, 50, 1},
                             DueCase{"oneShotNotYetDue", 0.5f, -1, false, false, 1, 40, 0},
                             // Interval 0 fires every pass while the callback returns true.
                             DueCase{"intervalZero", 0, 0, true, false, 1, 10, 10},
                             DueCase{"repeatingStopsOnFalse", 0, 0, false, false, 1, 10, 1},
                             // 0.06 s repeating: 0.06, 0.12, ... within 0.305 s; the delay plays no part.
                             DueCase{"repeatingIgnoresDelay", 5, 0.06f, true, false, 1, 31, 5},
                             // Scaled timers stand still at time scale 0, real-clock ones do not.
                             DueCase{"scaledFrozen", 0.05f, -1, false, false, 0, 100, 0},
                             DueCase{"realTimeAtScaleZero", 0.05f, -1, false, true, 0, 10, 1},
                             DueCase{"doubleScale", 0.1f, -1, false, false, 2, 6, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimerTest, RepeatingTimerReArmsFromTheCallbackAndNeverFiresTwiceInOnePass) {
  std::vector<float> times;
  Timer::Add(0, 0.06f, [&] {
    times.push_back(Time::time());
    return true;
  });
  // A long stall: one frame of a whole second.
  Time::SetFixedStep(1.0f);
  Time::BeginFrame();
  Timer::UpdatePass();
  EXPECT_EQ(times.size(), 1u);
  Time::SetFixedStep(0.01f);
  Frames(5);
  EXPECT_EQ(times.size(), 1u);  // 0.06 after the callback, not after the schedule
  Frames(1);
  EXPECT_EQ(times.size(), 2u);
}

TEST_F(TimerTest, DeleteRightAfterAddNeverRuns) {
  bool ran = false;
  int id = Timer::Add(0, [&] { return ran = true; });
  Timer::Delete(id);
  Frames(3);
  EXPECT_FALSE(ran);
  // Unknown and spent ids touch no other timer.
  int kept = 0;
  Timer::Add(0, [&] { return ++kept, false; });
  Timer::Delete(12345);
  Timer::Delete(id);
  Frames(2);
  EXPECT_EQ(kept, 1);
}

TEST_F(TimerTest, DeletesFromInsideCallbacks) {
  std::vector<int> fired;
  int later = 0;
  int self = 0;
  Timer::Add(0, 0, [&] {
    fired.push_back(1);
    Timer::Delete(later);  // further down the list: does not fire in this pass
    return true;
  });
  self = Timer::Add(0, 0, [&] {
    fired.push_back(2);
    Timer::Delete(self);  // its own: ends after the callback although it returns true
    return true;
  });
  later = Timer::Add(0, 0, [&] {
    fired.push_back(3);
    return true;
  });
  Frames(2);
  EXPECT_EQ(fired, (std::vector<int>{1, 2, 1}));
}

TEST_F(TimerTest, DeleteAllInsideACallbackStopsThePassAndDropsNewTimers) {
  std::vector<int> fired;
  Timer::Add(0, 0, [&] {
    fired.push_back(1);
    Timer::Add(0, [&] {
      fired.push_back(9);
      return false;
    });  // created in this pass
    Timer::DeleteAll();
    Timer::Add(0, [&] {
      fired.push_back(4);
      return false;
    });  // created after: kept
    return true;
  });
  Timer::Add(0, 0, [&] {
    fired.push_back(2);
    return true;
  });
  Frames(3);
  EXPECT_EQ(fired, (std::vector<int>{1, 4}));
  EXPECT_EQ(Timer::Count(), 0u);
}

TEST_F(TimerTest, TimerAddedInsideACallbackRunsFromTheNextPass) {
  std::vector<int> fired;
  Timer::Add(0, [&] {
    fired.push_back(1);
    Timer::Add(0, [&] {
      fired.push_back(2);
      return false;
    });
    return false;
  });
  Frames(1);
  EXPECT_EQ(fired, (std::vector<int>{1}));
  Frames(1);
  EXPECT_EQ(fired, (std::vector<int>{1, 2}));
}

TEST_F(TimerTest, ThrowingCallbackEndsOnlyItsOwnTimer) {
  auto sink = std::make_shared<engine::MemoryLogSink>();
  engine::Log::AddSink(sink);
  int throwing = 0, other = 0;
  Timer::Add(0, 0, [&]() -> bool {
    ++throwing;
    throw std::runtime_error("boom");
  });
  Timer::Add(0, 0, [&] {
    ++other;
    return true;
  });
  Frames(3);
  EXPECT_EQ(throwing, 1);
  EXPECT_EQ(other, 3);
  EXPECT_TRUE(sink->Contains("boom"));
  engine::Log::RemoveSink(sink);
}

TEST_F(TimerTest, DeleteGroupCancelsOnlyThatGroupAndWorksFromItsOwnCallbacks) {
  const int first = Timer::NewGroup(), second = Timer::NewGroup();
  EXPECT_NE(first, second);
  std::vector<std::string> fired;
  Timer::AddToGroup(first, 0.05f, [&] {
    fired.push_back("first-a");
    Timer::DeleteGroup(first);  // the rest of its own group, from inside
    return false;
  });
  Timer::AddToGroup(first, 0.05f, [&] {
    fired.push_back("first-b");
    return false;
  });
  Timer::AddToGroup(first, 0.02f, 0.02f, [&] {
    fired.push_back("first-tick");
    return true;
  });
  Timer::AddToGroup(second, 0.05f, [&] {
    fired.push_back("second");
    return false;
  });
  Timer::Add(0.05f, [&] {
    fired.push_back("ungrouped");
    return false;
  });
  EXPECT_EQ(Timer::CountGroup(first), 3u);
  Frames(10);
  EXPECT_EQ(fired, (std::vector<std::string>{"first-tick", "first-tick", "first-a", "second", "ungrouped"}));
  EXPECT_EQ(Timer::CountGroup(first), 0u);
  Timer::DeleteGroup(0);  // no group: touches nothing
  Timer::AddToGroup(second, 0.01f, [&] {
    fired.push_back("second-again");
    return false;
  });
  Timer::DeleteGroup(first);
  Frames(2);
  EXPECT_EQ(fired.back(), "second-again");
}

TEST_F(TimerTest, SingletonDrivesThePassFromTheFrameLoop) {
  Timer::Instance();
  EXPECT_NE(engine::GameObject::FindRoot("(singleton)Timer"), nullptr);
  int fires = 0;
  Timer::Add(0, 0, [&] { return ++fires < 100; });
  for (int i = 0; i < 5; ++i) engine::Engine::RunFrame();
  // Created before the first frame, it runs a pass in every frame.
  EXPECT_EQ(fires, 5);
}

}  // namespace
}  // namespace foundation
