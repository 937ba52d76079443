#pragma once

#include <functional>
#include <vector>

#include "client/foundation/mono_singleton.h"
#include "client/foundation/timer_impl.h"

namespace foundation {

// Delays and repeating ticks on the scaled game clock or the real clock. The static calls
// are the interface; the singleton's per-frame update runs one pass. Main thread only.
//
// A callback returns true to keep a repeating timer going; a one-shot timer fires once
// whatever it returns. A repeating timer re-arms from the moment its callback ran.
class Timer : public MonoSingleton<Timer> {
 public:
  static constexpr const char* kTypeName = "Timer";

  static int Add(float delay, std::function<bool()> onComplete, bool useRealTime = false);
  static int Add(float delay, float interval, std::function<bool()> onComplete, bool useRealTime = false);
  static void Delete(int id);
  static void DeleteAll();

  // A group lets one owner (a replay, a page) cancel all of its timers at once, so none of
  // them fires into what comes after it. Ids of groups are never reused.
  static int NewGroup();
  static int AddToGroup(int group, float delay, std::function<bool()> onComplete, bool useRealTime = false);
  static int AddToGroup(int group, float delay, float interval, std::function<bool()> onComplete,
                        bool useRealTime = false);
  static void DeleteGroup(int group);
  // Timers of the group still waiting or repeating.
  static std::size_t CountGroup(int group);

  // One update pass over the timers; the singleton calls it once per frame.
  static void UpdatePass();

  // Timers waiting or active, finished ones not yet swept included.
  static std::size_t Count();

 protected:
  void Update() override { UpdatePass(); }
};

}  // namespace foundation
