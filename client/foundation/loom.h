#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "client/foundation/delayed_queue_item.h"
#include "client/foundation/mono_singleton.h"

namespace foundation {

// Carries work from other threads to the main thread: posted actions run in the singleton's
// per-frame update, in posting order. Any thread may post; the drain runs on the main thread.
class Loom : public MonoSingleton<Loom> {
 public:
  static constexpr const char* kTypeName = "Loom";
  static constexpr int maxThreads = 8;

  // For the next frame.
  static void In(std::function<void()> action);
  // For the next drain, also when posted by an action of the running one (In would run it in
  // the same drain): work cut into slices, one slice a frame.
  static void Next(std::function<void()> action);
  // `time` seconds later on the scaled game clock (0: the next frame). Delayed posts read
  // the game clock, so they are made on the main thread.
  static void In(std::function<void()> action, float time);
  // Runs `action` on a pool thread, at most maxThreads at once; waits for a free slot.
  static void RunAsync(std::function<void()> action);

  // One drain of both lists; the singleton calls it once per frame.
  static void Drain();

  static int numThreads();
  static std::size_t PendingCount();
  // Blocks until another thread has posted an action for the next frame, at most `limit`; true
  // when one is waiting. For tests that run frames only while there is work for them.
  static bool WaitForPost(std::chrono::milliseconds limit);

 protected:
  void Update() override { Drain(); }

 private:
  static void DrainActions();
  static void DrainDelayed();
};

}  // namespace foundation
