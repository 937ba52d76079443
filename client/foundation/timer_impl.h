#pragma once

#include <functional>
#include <optional>

namespace foundation {

// One timer record. Owned by the timer lists; callers only ever hold its id.
struct TimerImpl {
  // The id is kept as an integer: a float would make ids above 2^24 collide, and a Delete
  // would then cancel the wrong timer.
  // What the pass reads for every record comes first, so it shares one cache line.
  int id = 0;
  float delay = 0;
  float interval = -1;  // negative: one-shot
  float _startTime = 0;
  std::optional<float> _timeElapsedBeforeCancel;
  bool isLooped = false;
  bool isCompleted = false;
  bool usesRealTime = false;
  int group = 0;  // 0: none
  std::function<bool()> _onComplete;

  bool isCancelled() const { return _timeElapsedBeforeCancel.has_value(); }
  bool isDone() const { return isCompleted || isCancelled(); }

  float Now() const;
  bool IsDue(float now) const { return now >= _startTime + (isLooped ? interval : delay); }
  void Cancel();
};

}  // namespace foundation
