/*
 * Drives the routine scheduler through whole engine frames and checks when waiting coroutines
 * resume, in what order, and what becomes of them on a stop, an exception or a shutdown. A typical
 * test starts a coroutine lambda that records into locals of the test, runs a counted number of
 * frames, then compares the record. Routines reach those locals through the lambda's reference
 * captures, which live in the closure and not in the coroutine frame, so a closure must stay a
 * named local for as long as its routine can still be resumed. A routine started before frame 1
 * has its first frame wait end in frame 2, and many expected numbers rest on that.
 */
#include "engine/routine/routines.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/memory_log_sink.h"
#include "engine/core/time.h"
#include "engine/resources/resources.h"
#include "engine/resources/text_asset.h"

namespace engine {
namespace {

class RoutinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With a fixed step the waits depend on the number of frames and not on real time. A quarter
    // is exact in binary, so two steps make exactly 0.5 and comparisons at the boundary do not
    // suffer from rounding.
    Time::SetFixedStep(0.25f);
    sink = std::make_shared<MemoryLogSink>();
    Log::AddSink(sink);
  }
  void TearDown() override {
    // The log holds a reference to the sink too, so it has to be taken out here or it would go on
    // collecting in later tests.
    Log::RemoveSink(sink);
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::RunFrame();
  }
  std::shared_ptr<MemoryLogSink> sink;
};

// Sets a flag when destroyed: shows that a routine's locals went away.
struct Guard {
  // The destructor writes through this pointer, so the flag has to outlive the routine. A copy of
  // the guard would set the flag as well, so keep one per routine, built in place.
  bool* destroyed;
  ~Guard() { *destroyed = true; }
};

TEST_F(RoutinesTest, StartsAtOnceAndResumesOncePerFrame) {
  struct Case {
    FramePhase startIn;  // during frame 1
    std::vector<std::int64_t> frames;
  };
  // The input step runs before the frame's clock moves on, so it still reads frame 0; a wait
  // begun there ends in frame 2 all the same, as one begun in frame 1's update would.
  const Case cases[] = {
      {FramePhase::Input, {0, 2, 3, -1}},
      {FramePhase::Tweens, {1, 2, 3, -1}},
      {FramePhase::EndOfFrame, {1, 2, 3, -1}},
  };
  for (const auto& c : cases) {
    // The expected frame numbers start over in each case, so the engine is shut down before the
    // next one begins.
    Engine::Shutdown();
    std::vector<std::int64_t> frames;
    auto routine = [&]() -> Routine {
      for (int i = 0; i < 3; ++i) {
        frames.push_back(Time::frameCount());
        co_await NextFrame{};
      }
      frames.push_back(-1);
    };
    RoutineId id = 0;
    // Declared before the hook is added because the lambda needs the id that AddHook returns. It
    // removes itself on its first call; otherwise a new routine would start in each later frame.
    Engine::HookId starter = 0;
    starter = Engine::AddHook(c.startIn, [&] {
      id = Routines::Start(routine());
      Engine::RemoveHook(starter);
    });
    // Four frames are just enough: the waits end in frames 2, 3 and 4, and the last resume writes
    // the -1.
    Frames(4);
    EXPECT_EQ(frames, c.frames) << static_cast<int>(c.startIn);
    EXPECT_FALSE(Routines::isRunning(id));
    EXPECT_EQ(Routines::runningCount(), 0);
  }
}

TEST_F(RoutinesTest, EndOfFrameComesAfterTheFrameIsDrawn) {
  std::vector<std::string> order;
  Engine::AddHook(FramePhase::Render, [&] { order.push_back("render " + std::to_string(Time::frameCount())); });
  auto routine = [&]() -> Routine {
    co_await EndOfFrame{};
    order.push_back("end " + std::to_string(Time::frameCount()));
    co_await EndOfFrame{};  // asked during the end of frame 1: the end of frame 2
    order.push_back("end " + std::to_string(Time::frameCount()));
  };
  // Started from inside frame 1, before it is drawn.
  Engine::HookId starter = 0;
  starter = Engine::AddHook(FramePhase::Tweens, [&] {
    Routines::Start(routine());
    Engine::RemoveHook(starter);
  });
  Frames(3);
  // Frame 3 has a render mark but no end mark, as the routine finished at the end of frame 2.
  EXPECT_EQ(order, (std::vector<std::string>{"render 1", "end 1", "render 2", "end 2", "render 3"}));
}

TEST_F(RoutinesTest, SecondsRunOnTheScaledClock) {
  struct Case {
    float wait;
    float scaleDuringWait;
    int framesBeforeResume;  // frames run before the resume, the last one resuming
  };
  // At 0.25 s a frame, 0.5 s takes two frames and 0.6 s takes three (0.75 is the first sum to
  // reach it). At scale 2 a frame is worth 0.5 s, so 1 s takes two. A wait of zero still takes
  // two, because it cannot end in the frame step right after a start made before frame 1.
  const Case cases[] = {{0.5f, 1, 2}, {0.0f, 1, 2}, {0.6f, 1, 3}, {1.0f, 2, 2}};
  for (const auto& c : cases) {
    Engine::Shutdown();
    Time::SetTimeScale(c.scaleDuringWait);
    bool resumed = false;
    auto routine = [&]() -> Routine {
      co_await seconds(c.wait);
      resumed = true;
    };
    Routines::Start(routine());
    Frames(c.framesBeforeResume - 1);
    EXPECT_FALSE(resumed) << c.wait;
    Frames(1);
    EXPECT_TRUE(resumed) << c.wait;
  }
}

TEST_F(RoutinesTest, TimeScaleZeroHoldsAWaitForSeconds) {
  bool resumed = false;
  auto routine = [&]() -> Routine {
    co_await seconds(0.25f);
    resumed = true;
  };
  Time::SetTimeScale(0);
  Routines::Start(routine());
  Frames(20);
  EXPECT_FALSE(resumed);
  Time::SetTimeScale(1);
  // One frame at scale 1 adds exactly the 0.25 s asked for. It would not be enough if the wait had
  // to be exceeded, and the 20 held frames must have added nothing.
  Frames(1);
  EXPECT_TRUE(resumed);
}

// Having a const isDone() is all that DoneFlag asks of an awaitable request. The flag changes only
// when the test writes it, so the frame of each resume is known exactly.
struct FakeRequest {
  bool done = false;
  int result = 0;
  bool isDone() const { return done; }
};

TEST_F(RoutinesTest, AwaitsRequestsByReferencePointerAndSharedPointer) {
  FakeRequest byRef;
  auto byPtr = std::make_shared<FakeRequest>();
  FakeRequest already{true, 9};
  std::vector<int> results;
  std::vector<std::int64_t> frames;
  auto routine = [&]() -> Routine {
    co_await already;  // done: no wait at all
    results.push_back(already.result);
    frames.push_back(Time::frameCount());
    co_await byRef;
    results.push_back(byRef.result);
    frames.push_back(Time::frameCount());
    // This is the await that suspends. Once it resumes the request is done, so the two shared
    // pointer forms below pass through await_ready without costing a frame, and the result is
    // recorded in the same frame 5.
    co_await byPtr.get();
    co_await byPtr;
    co_await std::shared_ptr<FakeRequest>(byPtr);
    results.push_back(byPtr->result);
    frames.push_back(Time::frameCount());
    co_await WaitUntil{[&] { return results.size() > 10; }};
    results.push_back(-1);
  };
  Routines::Start(routine());
  EXPECT_EQ(results, std::vector<int>{9});
  Frames(3);
  EXPECT_EQ(results.size(), 1u);
  // Assigned in place because the waiting poll refers to this very object. Three frames have gone
  // by, so the next one, frame 4, sees the flag.
  byRef = {true, 1};
  Engine::RunFrame();
  byPtr->done = true;
  byPtr->result = 2;
  Engine::RunFrame();
  EXPECT_EQ(results, (std::vector<int>{9, 1, 2}));
  EXPECT_EQ(frames, (std::vector<std::int64_t>{0, 4, 5}));
  // Three results plus eight make eleven, the first size for which the condition "more than 10"
  // holds.
  for (int i = 0; i < 8; ++i) results.push_back(0);
  Engine::RunFrame();
  EXPECT_EQ(results.back(), -1);
}

TEST_F(RoutinesTest, AwaitsARealResourceRequestAndReadsTheResultAfterwards) {
  // The process id keeps test processes running at the same time from sharing, or removing, each
  // other's folder.
  const auto root = std::filesystem::path(::testing::TempDir()) / ("routine_resources_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "Configs");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the load can look for the file.
  std::ofstream(root / "Configs" / "pet_tbpet.bytes", std::ios::binary) << "rows";
  Resources::SetRoot(root);
  std::string text;
  std::int64_t startFrame = -1, resumedFrame = -1;
  bool done = false;
  auto routine = [&]() -> Routine {
    startFrame = Time::frameCount();
    auto request = Resources::LoadAsync<TextAsset>("Configs/pet_tbpet");
    co_await request;
    resumedFrame = Time::frameCount();
    if (request->asset()) text = std::string(request->asset()->text());
    auto missing = Resources::LoadAsync<TextAsset>("Configs/none");
    co_await missing;
    // A request for an absent file must still become done, with a null asset. If it never
    // finished, or gave an asset, the flag would stay false.
    done = !missing->asset();
  };
  Routines::Start(routine());
  // How many frames a real load takes is not fixed, so the loop goes on until the flag is set. The
  // deadline turns a load that never ends into a failed check instead of a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    Engine::RunFrame();
    std::this_thread::yield();
  }
  EXPECT_TRUE(done);
  EXPECT_EQ(text, "rows");
  EXPECT_GT(resumedFrame, startFrame);  // a later frame, on the main thread
  std::filesystem::remove_all(root);
}

TEST_F(RoutinesTest, WorkerResultsAndErrorsComeBackOnTheMainThread) {
  const auto mainThread = std::this_thread::get_id();
  std::promise<void> release;
  // Shared because LaunchWorker takes a std::function, which needs a copyable callable, and a
  // plain std::future captured by the lambda could only be moved.
  auto gate = release.get_future().share();
  std::thread::id workerThread, resumedOn;
  int value = 0;
  std::string error;
  bool done = false;
  auto routine = [&]() -> Routine {
    auto work = [&workerThread, gate] {
      gate.wait();
      // Written without a lock: the worker stores its done flag with release order after this, and
      // the main thread reads that flag with acquire order before the routine goes on.
      workerThread = std::this_thread::get_id();
      return 42;
    };
    value = co_await RunOnWorker(std::move(work));
    resumedOn = std::this_thread::get_id();
    try {
      // The worker keeps the exception in the shared state and Take rethrows it at the co_await,
      // so an ordinary try block around the await catches it. This lambda captures nothing and can
      // be written in place.
      co_await RunOnWorker([]() -> void { throw std::runtime_error("disk on fire"); });
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    done = true;
  };
  Routines::Start(routine());
  Frames(3);
  EXPECT_EQ(value, 0);  // held by the worker, the frames go on
  release.set_value();
  for (int i = 0; i < 1000000 && !done; ++i) {
    Engine::RunFrame();
    std::this_thread::yield();
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(value, 42);
  EXPECT_NE(workerThread, mainThread);
  EXPECT_EQ(resumedOn, mainThread);
  EXPECT_EQ(error, "disk on fire");
}

// The log is a reference parameter, so the caller's vector must outlive the child. When it throws,
// the promise stores the exception and the parent's await rethrows it.
Routine Child(std::vector<std::string>& log, bool fail) {
  log.push_back("child begins");
  co_await NextFrame{};
  if (fail) throw std::runtime_error("child broke");
  log.push_back("child ends");
}

TEST_F(RoutinesTest, AnAwaitedRoutineRunsInsideItsParent) {
  std::vector<std::string> log;
  auto parent = [&]() -> Routine {
    co_await Child(log, false);
    log.push_back("parent after " + std::to_string(Time::frameCount()));
    try {
      co_await Child(log, true);
    } catch (const std::runtime_error& e) {
      log.push_back(e.what());
    }
  };
  Routines::Start(parent());  // before frame 1: its next frame is frame 2
  EXPECT_EQ(log, std::vector<std::string>{"child begins"});
  Frames(3);
  // The first child ends in frame 2 and hands control straight back to its parent, which starts
  // the second child in that same frame. That one throws in frame 3.
  EXPECT_EQ(log,
            (std::vector<std::string>{"child begins", "child ends", "parent after 2", "child begins", "child broke"}));
  EXPECT_EQ(Routines::runningCount(), 0);
}

TEST_F(RoutinesTest, StoppingEndsTheRoutineWhereItWaitsAndDestroysItsLocals) {
  bool aGone = false, bGone = false, cGone = false;
  int aSteps = 0, cSteps = 0;
  int owner = 0;
  RoutineId self = 0;
  auto a = [&]() -> Routine {
    Guard g{&aGone};
    for (;;) {
      ++aSteps;
      co_await NextFrame{};
    }
  };
  auto b = [&]() -> Routine {
    Guard g{&bGone};
    // This wait must come before the stop: the body up to here runs inside Start, when `self` has
    // not yet received the id.
    co_await NextFrame{};
    Routines::Stop(self);  // stops itself; ends at its next wait
    co_await NextFrame{};
    ADD_FAILURE() << "ran after stopping itself";
  };
  auto c = [&]() -> Routine {
    Guard g{&cGone};
    for (;;) {
      ++cSteps;
      co_await seconds(10);
    }
  };
  RoutineId ida = Routines::Start(a());
  self = Routines::Start(b());
  Routines::Start(c(), reinterpret_cast<const Component*>(&owner));
  Frames(2);
  EXPECT_TRUE(bGone);
  Routines::Stop(ida);
  EXPECT_TRUE(aGone);
  const int stepsAtStop = aSteps;
  Routines::StopOwnedBy(reinterpret_cast<const Component*>(&owner));
  EXPECT_TRUE(cGone);
  Frames(3);
  EXPECT_EQ(aSteps, stepsAtStop);
  // Ten seconds are 40 frames and only five have run, so the loop body ran just once, at the
  // start.
  EXPECT_EQ(cSteps, 1);
  EXPECT_EQ(Routines::runningCount(), 0);
  Routines::Stop(ida);  // twice is nothing
}

struct Downloader : Component {};

TEST_F(RoutinesTest, DestroyingTheOwnerEndsItsRoutinesAtTheEndOfTheFrame) {
  // Both components sit on one object, so the test can tell a routine tied to its component from
  // one tied to the whole object.
  GameObject* page = GameObject::Create("UpdateRes");
  auto* owner = page->AddComponent<Downloader>();
  auto* other = page->AddComponent<Downloader>();
  bool ownedGone = false, otherGone = false;
  int owned = 0;
  auto loop = [&](bool* gone) -> Routine {
    Guard g{gone};
    for (;;) {
      ++owned;
      co_await NextFrame{};
    }
  };
  Routines::Start(loop(&ownedGone), owner);
  Routines::Start(loop(&otherGone), other);
  Engine::RunFrame();
  GameObject::Destroy(owner);
  Engine::RunFrame();  // still resumed in this frame's routine step, gone at its end
  EXPECT_TRUE(ownedGone);
  EXPECT_FALSE(otherGone);
  const int steps = owned;
  Engine::RunFrame();
  // Both loops raise the same counter, so a rise of exactly one shows that a single loop is left.
  EXPECT_EQ(owned, steps + 1);  // only the other one goes on
  GameObject::Destroy(page);
  Engine::RunFrame();
  EXPECT_TRUE(otherGone);
  EXPECT_EQ(Routines::runningCount(), 0);
}

TEST_F(RoutinesTest, AThrowingRoutineIsLoggedAndTheOthersGoOn) {
  int steps = 0;
  auto bad = []() -> Routine {
    co_await NextFrame{};
    throw std::runtime_error("boom");
  };
  auto good = [&]() -> Routine {
    for (int i = 0; i < 3; ++i) {
      ++steps;
      co_await NextFrame{};
    }
  };
  Routines::Start(bad());
  Routines::Start(good());
  Frames(3);
  EXPECT_TRUE(sink->Contains("routine failed: boom"));
  // One step comes at the start and one each in frames 2 and 3, so the failure in frame 2 did not
  // cost the other routine a turn.
  EXPECT_EQ(steps, 3);
}

TEST_F(RoutinesTest, ShutdownDropsWaitingRoutinesAndTheSchedulerComesBack) {
  bool gone = false;
  bool resumed = false;
  auto waiting = [&]() -> Routine {
    Guard g{&gone};
    // Far longer than the frames run here, so the guard's flag can only come from the shutdown
    // destroying the suspended routine.
    co_await seconds(100);
    resumed = true;
  };
  Routines::Start(waiting());
  Engine::RunFrame();
  Engine::Shutdown();
  EXPECT_TRUE(gone);
  EXPECT_EQ(Routines::runningCount(), 0);
  int steps = 0;
  auto fresh = [&]() -> Routine {
    co_await NextFrame{};
    ++steps;
  };
  Routines::Start(fresh());
  Frames(2);
  EXPECT_EQ(steps, 1);
  EXPECT_FALSE(resumed);
}

}  // namespace
}  // namespace engine
