#include "client/foundation/timer.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/reset_registry.h"
#include "engine/core/time.h"

namespace foundation {
namespace {

struct TimerLists {
  int id = 0;
  int group = 0;
  std::vector<TimerImpl> timers;
  std::vector<TimerImpl> timersToAdd;
  bool inPass = false;
  bool clearedInPass = false;
};

TimerLists& Lists() {
  static TimerLists lists;
  return lists;
}

// Ids start at one again with the next engine.
const engine::ResetOnShutdown resetTimers{"foundation.Timer", [] { Lists() = TimerLists{}; }};

// The clocks do not move within a pass, so they are read once for all records.
struct PassClocks {
  float scaled;
  float real;
};

void UpdateRecord(TimerImpl& timer, const PassClocks& clocks) {
  if (timer.isDone()) return;
  if (!timer.IsDue(timer.usesRealTime ? clocks.real : clocks.scaled)) return;
  // The callback may Delete or DeleteAll; it runs from a local so that cancelling the record
  // (which drops its callback) never destroys the function while it runs.
  auto callback = std::move(timer._onComplete);
  bool keepGoing = false;
  try {
    keepGoing = callback();
  } catch (const std::exception& e) {
    engine::Log::Error("timer {} callback failed: {}", timer.id, e.what());
  } catch (...) {
    engine::Log::Error("timer {} callback failed", timer.id);
  }
  if (timer.isDone()) return;  // cancelled from inside its own callback
  if (keepGoing && timer.isLooped) {
    timer._startTime = timer.Now();
    timer._onComplete = std::move(callback);
  } else {
    timer.isCompleted = true;
  }
}

}  // namespace

float TimerImpl::Now() const { return usesRealTime ? engine::Time::realtimeSinceStartup() : engine::Time::time(); }

void TimerImpl::Cancel() {
  if (isDone()) return;
  float now = Now();
  _timeElapsedBeforeCancel = IsDue(now) ? delay : now - _startTime;
  _onComplete = nullptr;
}

int Timer::Add(float delay, std::function<bool()> onComplete, bool useRealTime) {
  return Add(delay, -1, std::move(onComplete), useRealTime);
}

int Timer::Add(float delay, float interval, std::function<bool()> onComplete, bool useRealTime) {
  auto& lists = Lists();
  TimerImpl timer;
  timer.id = ++lists.id;
  timer.delay = delay;
  timer.interval = interval;
  timer.isLooped = interval >= 0;
  timer.usesRealTime = useRealTime;
  timer._onComplete = std::move(onComplete);
  timer._startTime = timer.Now();
  lists.timersToAdd.push_back(std::move(timer));
  return lists.id;
}

int Timer::NewGroup() { return ++Lists().group; }

int Timer::AddToGroup(int group, float delay, std::function<bool()> onComplete, bool useRealTime) {
  return AddToGroup(group, delay, -1, std::move(onComplete), useRealTime);
}

int Timer::AddToGroup(int group, float delay, float interval, std::function<bool()> onComplete, bool useRealTime) {
  const int id = Add(delay, interval, std::move(onComplete), useRealTime);
  Lists().timersToAdd.back().group = group;
  return id;
}

void Timer::DeleteGroup(int group) {
  if (group == 0) return;
  auto& lists = Lists();
  for (auto* list : {&lists.timers, &lists.timersToAdd}) {
    for (auto& timer : *list) {
      if (timer.group == group) timer.Cancel();
    }
  }
}

std::size_t Timer::CountGroup(int group) {
  std::size_t n = 0;
  auto& lists = Lists();
  for (auto* list : {&lists.timers, &lists.timersToAdd}) {
    for (const auto& timer : *list) n += timer.group == group && group != 0 && !timer.isDone();
  }
  return n;
}

void Timer::Delete(int id) {
  auto& lists = Lists();
  for (auto* list : {&lists.timers, &lists.timersToAdd}) {
    for (auto& timer : *list) {
      if (timer.id == id) {
        timer.Cancel();
        break;
      }
    }
  }
}

void Timer::DeleteAll() {
  auto& lists = Lists();
  for (auto& timer : lists.timers) timer.Cancel();
  lists.timersToAdd.clear();
  if (lists.inPass) {
    // The running pass still walks `timers`; every record is cancelled now, so the pass
    // stops and its sweep empties the list, as if it had been replaced.
    lists.clearedInPass = true;
  } else {
    lists.timers.clear();
  }
}

void Timer::UpdatePass() {
  auto& lists = Lists();
  if (!lists.timersToAdd.empty()) {
    for (auto& timer : lists.timersToAdd) lists.timers.push_back(std::move(timer));
    lists.timersToAdd.clear();
  }
  lists.inPass = true;
  lists.clearedInPass = false;
  // Add during the pass goes to timersToAdd, so `timers` keeps its size and addresses.
  const PassClocks clocks{engine::Time::time(), engine::Time::realtimeSinceStartup()};
  bool anyDone = false;
  for (std::size_t i = 0, n = lists.timers.size(); i < n && !lists.clearedInPass; ++i) {
    UpdateRecord(lists.timers[i], clocks);
    anyDone = anyDone || lists.timers[i].isDone();
  }
  lists.inPass = false;
  if (anyDone || lists.clearedInPass) {
    std::erase_if(lists.timers, [](const TimerImpl& t) { return t.isDone(); });
  }
}

std::size_t Timer::Count() { return Lists().timers.size() + Lists().timersToAdd.size(); }

}  // namespace foundation
