/*
 * Drives Loom by hand instead of through the engine: a test posts actions, steps the clock and
 * drains once per simulated frame, then compares what ran with the expected order. The posts
 * record into locals captured by reference, so a test has to drain or wait for its work before
 * those locals go. The pool tests wait on real time, since no frame drives their actions, and only
 * the last test runs real engine frames. Loom's queues are process-wide and outlive each test.
 */
#include "client/foundation/loom.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/memory_log_sink.h"
#include "engine/core/time.h"

namespace foundation {
namespace {

using engine::Time;

class LoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::SetFixedStep(0.1f);
    // Puts the clock back to its start, so that the delays below can be counted in frames from the
    // post.
    Time::Reset();
  }
  void TearDown() override {
    // One more drain keeps leftovers out of the next test, but it runs them after the test body
    // has returned: a post left here must not refer to the body's locals. A delayed post that is
    // not yet due stays queued.
    Loom::Drain();
  }
  static void Frame() {
    // The clock moves first, so the drain compares delayed posts with the new time: the first
    // frame already sees t = 0.1.
    Time::BeginFrame();
    Loom::Drain();
  }
};

TEST_F(LoomTest, PostsFromOneThreadRunInOrderInOneDrain) {
  std::vector<std::string> ran;
  std::thread io([&] {
    for (const char* name : {"A", "B", "C"}) Loom::In([&ran, name] { ran.emplace_back(name); });
  });
  io.join();
  // Posting only queues; nothing may run on the posting thread.
  EXPECT_TRUE(ran.empty());
  Frame();
  EXPECT_EQ(ran, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(LoomTest, PostsFromSeveralThreadsKeepEachThreadsOrder) {
  std::vector<std::pair<int, int>> ran;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&ran, t] {
      for (int i = 0; i < 500; ++i) Loom::In([&ran, t, i] { ran.emplace_back(t, i); });
    });
  }
  for (auto& th : threads) th.join();
  // All posters are joined, so every post is fully linked in and one drain takes all 4 * 500.
  Frame();
  ASSERT_EQ(ran.size(), 2000u);
  std::vector<int> next(4, 0);
  // Threads may interleave freely; next[t] is the index expected from thread t, so only a swap or
  // loss within one thread fails.
  for (auto [t, i] : ran) EXPECT_EQ(i, next[t]++);
}

TEST_F(LoomTest, ActionPostedByARunningActionRunsInTheSameDrain) {
  std::vector<int> ran;
  Loom::In([&] {
    ran.push_back(1);
    // Posted while this thread drains, so it goes to the reentrant list, which is run after the
    // queue in the same drain.
    Loom::In([&] { ran.push_back(2); });
  });
  Frame();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(LoomTest, NextWaitsForTheNextDrainWhoeverPostsIt) {
  std::vector<int> ran;
  Loom::In([&] {
    ran.push_back(1);
    // Next uses the shared queue even during a drain, and the drain stops at the tail it read on
    // entry, so each nested post costs one more frame.
    Loom::Next([&] {
      ran.push_back(2);
      Loom::Next([&] { ran.push_back(3); });
    });
  });
  Frame();
  EXPECT_EQ(ran, (std::vector<int>{1}));
  Frame();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  Frame();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(LoomTest, ThrowingActionIsLoggedNeverRunTwiceAndTheRestRunNextFrame) {
  auto sink = std::make_shared<engine::MemoryLogSink>();
  engine::Log::AddSink(sink);
  std::vector<std::string> ran;
  int throws = 0;
  Loom::In([&] { ran.push_back("before"); });
  Loom::In([&] {
    ++throws;
    throw std::runtime_error("broken action");
  });
  Loom::In([&] { ran.push_back("after"); });
  Frame();
  // The error ends this drain with "after" still queued; the throwing action had already been
  // taken off, so it cannot run again.
  EXPECT_EQ(ran, (std::vector<std::string>{"before"}));
  EXPECT_TRUE(sink->Contains("broken action"));
  Frame();
  EXPECT_EQ(ran, (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(throws, 1);
  engine::Log::RemoveSink(sink);
}

TEST_F(LoomTest, DelayedActionWaitsForTheScaledClock) {
  // Frames of 0.1 s; the post is made at t = 0.
  int ran = 0;
  Loom::In([&] { ++ran; }, 0.5f);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(ran, 0);
  // Four frames reached t = 0.4; with scale 0 the clock stays there however many frames pass.
  Time::SetTimeScale(0);
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(ran, 0);
  Time::SetTimeScale(1);
  Frame();  // t = 0.5
  EXPECT_EQ(ran, 1);
  Frame();
  EXPECT_EQ(ran, 1);
}

TEST_F(LoomTest, PostedActionsRunBeforeDelayedOnesAndDueDelayedOnesInPostingOrder) {
  std::vector<std::string> ran;
  Loom::In([&] { ran.push_back("d1"); }, 0.1f);
  Loom::In([&] { ran.push_back("d2"); }, 0.05f);
  Loom::In([&] { ran.push_back("now"); });
  Frame();
  // "now" was posted last but the posted queue drains first. At t = 0.1 both delays are due, and
  // they run as posted, although d2 was due earlier.
  EXPECT_EQ(ran, (std::vector<std::string>{"now", "d1", "d2"}));
}

// Spins until `done` holds or `limit` of real time has passed; true when it held.
template <typename Predicate>
bool WaitUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  // Real time, because the game clock moves only with frames. The condition is tested before the
  // deadline, so even a zero limit checks it once.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST_F(LoomTest, NinthRunAsyncWaitsForAFreeSlot) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
  for (int i = 0; i < Loom::maxThreads; ++i) {
    Loom::RunAsync([&] {
      ++started;
      {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return release; });
      }
      ++finished;
    });
  }
  // A slot is counted before its action starts, so numThreads() alone would not show that all
  // eight are running and held.
  ASSERT_TRUE(WaitUntil([&] { return started.load() == Loom::maxThreads; }));
  std::atomic<bool> ninthReturned{false};
  std::atomic<bool> ninthRan{false};
  std::atomic<int> finishedWhenNinthRan{-1};
  std::atomic<int> threadsWhenNinthRan{-1};
  // RunAsync blocks its caller while no slot is free, so the ninth call needs a thread of its own;
  // the test thread must stay free to release the others.
  std::thread caller([&] {
    Loom::RunAsync([&] {
      finishedWhenNinthRan = finished.load();
      threadsWhenNinthRan = Loom::numThreads();
      ninthRan = true;
    });
    ninthReturned = true;
  });
  // A pool that does not wait would start the ninth within this window, while all eight
  // are still held; one that waits cannot, however slow the machine.
  EXPECT_FALSE(WaitUntil([&] { return ninthRan.load() || ninthReturned.load(); }, std::chrono::milliseconds(100)));
  EXPECT_EQ(Loom::numThreads(), Loom::maxThreads);
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  caller.join();
  // The count drops only after an action has returned, so at zero no pool action still uses the
  // locals captured here.
  ASSERT_TRUE(WaitUntil([&] { return ninthRan.load() && Loom::numThreads() == 0; }));
  // An action raises finished before its slot is given back, so the ninth, needing a freed slot,
  // sees at least 1; the initial -1 would mean it never ran.
  EXPECT_GE(finishedWhenNinthRan.load(), 1);
  EXPECT_LE(threadsWhenNinthRan.load(), Loom::maxThreads);
}

TEST_F(LoomTest, RunAsyncErrorsAreLoggedOnThePoolThread) {
  auto sink = std::make_shared<engine::MemoryLogSink>();
  engine::Log::AddSink(sink);
  // Starts true, so the check below also fails if the action never ran.
  std::atomic<bool> ranOnCaller{true};
  const auto caller = std::this_thread::get_id();
  Loom::RunAsync([&] {
    ranOnCaller = std::this_thread::get_id() == caller;
    throw std::runtime_error("pool failure");
  });
  EXPECT_TRUE(WaitUntil([&] { return sink->Contains("pool failure") && Loom::numThreads() == 0; }));
  EXPECT_FALSE(ranOnCaller.load());
  // The failed action freed its slot: the pool still takes work.
  std::atomic<bool> next{false};
  Loom::RunAsync([&] { next = true; });
  EXPECT_TRUE(WaitUntil([&] { return next.load() && Loom::numThreads() == 0; }));
  engine::Log::RemoveSink(sink);
}

TEST_F(LoomTest, WaitForPostWakesOnAPostFromAnotherThreadAndOtherwiseTimesOut) {
  EXPECT_FALSE(Loom::WaitForPost(std::chrono::milliseconds(1)));
  std::thread poster([] { Loom::In([] {}); });
  // Holds whether the post lands before or during the wait, since the queue is checked before
  // sleeping.
  EXPECT_TRUE(Loom::WaitForPost(std::chrono::seconds(10)));
  poster.join();
  // Waiting takes nothing off the queue, so a second wait succeeds at once.
  EXPECT_TRUE(Loom::WaitForPost(std::chrono::milliseconds(0))) << "still waiting to be drained";
  Frame();
  EXPECT_FALSE(Loom::WaitForPost(std::chrono::milliseconds(0)));
}

TEST_F(LoomTest, SingletonDrainsFromTheFrameLoop) {
  Loom::Instance();
  int ran = 0;
  Loom::In([&] { ++ran; });
  engine::Engine::RunFrame();  // the component's first frame: it starts next frame
  engine::Engine::RunFrame();
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace foundation
