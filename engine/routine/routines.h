#pragma once

#include "engine/routine/routine.h"

namespace engine {

class Component;

// The scheduler of frame-driven routines. Start runs a routine at once up to its first wait;
// the frame loop resumes it from then on, on the main thread: in the routine step (after the
// tweens and particles) for frames, seconds and polls, and after the frame is drawn for
// EndOfFrame. A routine owned by a component ends with it when the component is destroyed.
// A routine that throws ends, and its error goes to the log. Main thread only.
class Routines {
 public:
  static RoutineId Start(Routine routine, const Component* owner = nullptr);
  // Ends the routine where it waits (its locals are destroyed); a routine may stop itself.
  static void Stop(RoutineId id);
  static void StopOwnedBy(const Component* owner);
  static void StopAll();

  static bool isRunning(RoutineId id);
  static int runningCount();
};

}  // namespace engine
