/*
 * Runs coroutines from two frame hooks, all kept in one scheduler, and tracks the threads of
 * worker jobs. Start runs a routine at once up to its first wait, where Suspend records what it
 * waits for. RunPass later resumes the entries whose wait is over, in the routine step or at the
 * end of the frame. A routine stopped while it executes is only marked, and its frame is destroyed
 * when it next gives up control. Sweep takes dead entries off the list once no pass or resume is
 * in progress.
 */
#include "engine/routine/routines.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/hook/installed_hook.h"
#include "engine/hook/installed_listener.h"

namespace engine {
namespace detail {

// One started routine. `root` is the outermost coroutine and owns the rest through its frame;
// `current` is the one to resume, which differs while `root` awaits another routine. The promises
// point back here, so the entry must keep its address.
struct RoutineEntry {
  RoutineId id = 0;
  Routine::Handle root;
  std::coroutine_handle<> current;
  const Component* owner = nullptr;
  WaitKind wait = WaitKind::None;
  float due = 0;
  std::function<bool()> poll;
  std::int64_t ended = 0;  // the last frame that had ended when it began to wait
  std::uint64_t pass = 0;  // the pass during which it began to wait
  bool running = false;
  bool finished = false;
  bool stopped = false;
};

void Suspend(RoutineEntry& entry, std::coroutine_handle<> current, WaitKind kind, float seconds,
             std::function<bool()> poll);
// Only a mark, because the coroutine is still at its final suspend point; Resume destroys the
// frame afterwards.
void MarkFinished(RoutineEntry& entry) { entry.finished = true; }

}  // namespace detail

namespace {

using detail::RoutineEntry;
using detail::WaitKind;

struct Worker {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> finished;
};

void RoutinePass();
void EndOfFramePass();
void DropAll();

// Only the worker list has a lock. The other fields are used without one and belong to the frame
// loop's thread.
struct Scheduler {
  std::vector<std::unique_ptr<RoutineEntry>> entries;
  RoutineId nextId = 1;
  std::uint64_t pass = 1;
  // The last frame whose end step has run (0: before the first frame). "The next frame" is the
  // one after the frame in progress; the input step runs before the frame's clock moves on, so
  // without this a wait begun there (a click) would end later in that same frame.
  std::int64_t lastEnded = 0;
  // Above zero while a pass or a resume is on the stack, nested ones included; Sweep then leaves
  // the list alone.
  int passDepth = 0;
  std::mutex workersMutex;
  std::vector<Worker> workers;
  InstalledHook routineHook{FramePhase::Routines, RoutinePass, DropAll};
  InstalledHook endHook{FramePhase::EndOfFrame, EndOfFramePass, DropAll};
  InstalledDestroyListeners listeners{nullptr, [](Component* c) { Routines::StopOwnedBy(c); }};
};

// Never freed: the frame loop's hook list may outlive any static here.
Scheduler& TheScheduler() {
  static Scheduler* scheduler = new Scheduler;
  return *scheduler;
}

void JoinWorkers(bool all) {
  auto& s = TheScheduler();
  std::vector<Worker> done;
  {
    std::lock_guard lock(s.workersMutex);
    // Threads still at work go to the front and stay. The others are moved out under the lock but
    // joined after it is released, so LaunchWorker is not held up by a join.
    auto split = std::stable_partition(s.workers.begin(), s.workers.end(),
                                       [all](const Worker& w) { return !all && !w.finished->load(); });
    std::move(split, s.workers.end(), std::back_inserter(done));
    s.workers.erase(split, s.workers.end());
  }
  for (auto& w : done) w.thread.join();
}

void Destroy(RoutineEntry& e) {
  if (!e.root) return;
  // The handle is cleared before the frame goes, so a destructor in the frame that calls back into
  // Stop cannot destroy it twice. `poll` goes first too, as it may refer to objects inside the
  // frame.
  auto root = std::exchange(e.root, {});
  e.current = {};
  e.poll = nullptr;
  root.destroy();
}

void Sweep() {
  auto& s = TheScheduler();
  if (s.passDepth > 0) return;
  std::erase_if(s.entries, [](const auto& e) {
    if (e->running || !(e->finished || e->stopped)) return false;
    Destroy(*e);
    return true;
  });
}

void Resume(RoutineEntry& e) {
  auto& s = TheScheduler();
  e.wait = WaitKind::None;
  e.running = true;
  ++s.passDepth;
  e.current.resume();
  --s.passDepth;
  e.running = false;
  // An awaited routine's error is rethrown in its parent, so only one that escapes the outermost
  // routine arrives here.
  if (e.finished && e.root && e.root.promise().error) {
    try {
      std::rethrow_exception(e.root.promise().error);
    } catch (const std::exception& error) {
      Log::Error("routine failed: {}", error.what());
    } catch (...) {
      Log::Error("routine failed");
    }
  }
  // Covers a routine that stopped itself: it ran on to its next suspension and is destroyed now.
  if (e.stopped || e.finished) Destroy(e);
}

// The last frame that has ended, seen from now.
std::int64_t EndedFrame() {
  const auto frame = Time::frameCount();
  // After the clocks were reset the mark may lie ahead of them.
  return std::max(std::min(TheScheduler().lastEnded, frame), frame - 1);
}

bool Ready(RoutineEntry& e, bool endOfFrame, std::int64_t frame, std::uint64_t pass) {
  switch (e.wait) {
    case WaitKind::NextFrame:
      // A wait begun in frame 8 has 7 as its ended frame, so it is over at frame 9.
      return !endOfFrame && frame >= e.ended + 2;
    case WaitKind::Seconds:
      return !endOfFrame && frame >= e.ended + 2 && Time::time() >= e.due;
    case WaitKind::Poll:
      return !endOfFrame && e.poll && e.poll();
    case WaitKind::EndOfFrame:
      // A wait begun in this same pass has an equal pass number and is held until the next frame's
      // end.
      return endOfFrame && e.pass < pass;
    case WaitKind::None:
      return false;
  }
  return false;
}

void RunPass(bool endOfFrame) {
  auto& s = TheScheduler();
  const auto pass = ++s.pass;
  const auto frame = Time::frameCount();
  ++s.passDepth;
  // Routines started during the pass join the list and wait for their own turn.
  for (std::size_t i = 0; i < s.entries.size(); ++i) {
    // The entries are allocated one by one, so this reference survives the list growing during
    // Resume.
    RoutineEntry& e = *s.entries[i];
    if (e.finished || e.stopped || e.running || !e.root) continue;
    bool ready = false;
    try {
      ready = Ready(e, endOfFrame, frame, pass);
    } catch (const std::exception& error) {
      Log::Error("routine failed: {}", error.what());
      e.stopped = true;
      Destroy(e);
      continue;
    }
    if (ready) Resume(e);
  }
  --s.passDepth;
  Sweep();
  if (endOfFrame) {
    // Set after the pass, so waits begun by end-of-frame routines still count this frame as in
    // progress.
    s.lastEnded = frame;
  } else {
    JoinWorkers(false);
  }
}

void RoutinePass() { RunPass(false); }
void EndOfFramePass() { RunPass(true); }

// Engine::Shutdown: the frames go without resuming, and no worker outlives the engine.
void DropAll() {
  auto& s = TheScheduler();
  s.lastEnded = 0;
  // The list is emptied first, so destructors that call back in find no entries.
  auto entries = std::move(s.entries);
  s.entries.clear();
  for (auto& e : entries) {
    if (!e->running) Destroy(*e);
  }
  JoinWorkers(true);
}

RoutineEntry* Find(RoutineId id) {
  for (auto& e : TheScheduler().entries) {
    if (e->id == id) return e.get();
  }
  return nullptr;
}

void StopEntry(RoutineEntry& e) {
  if (e.finished || e.stopped) return;
  e.stopped = true;
  if (!e.running) Destroy(e);
}

}  // namespace

void detail::Suspend(RoutineEntry& entry, std::coroutine_handle<> current, WaitKind kind, float seconds,
                     std::function<bool()> poll) {
  entry.current = current;
  entry.wait = kind;
  entry.due = Time::time() + seconds;
  entry.poll = std::move(poll);
  entry.ended = EndedFrame();
  entry.pass = TheScheduler().pass;
}

void detail::LaunchWorker(std::function<void()> job) {
  auto& s = TheScheduler();
  // The routine step is what joins finished threads, so its hook is needed even if no routine was
  // started.
  s.routineHook.Ensure();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([job = std::move(job), finished]() mutable {
    job();
    finished->store(true);
  });
  std::lock_guard lock(s.workersMutex);
  s.workers.push_back({std::move(thread), std::move(finished)});
}

RoutineId Routines::Start(Routine routine, const Component* owner) {
  auto& s = TheScheduler();
  s.routineHook.Ensure();
  s.endHook.Ensure();
  if (owner) s.listeners.Ensure();
  auto handle = routine.Release();
  if (!handle) return 0;
  auto entry = std::make_unique<RoutineEntry>();
  auto& e = *entry;
  e.id = s.nextId++;
  e.root = handle;
  e.current = handle;
  e.owner = owner;
  handle.promise().entry = &e;
  // Listed before it first runs, so the routine can already be found and stopped by its id.
  s.entries.push_back(std::move(entry));
  // Copied out because Sweep may free the entry if the routine has already ended.
  const auto id = e.id;
  Resume(e);
  Sweep();
  return id;
}

void Routines::Stop(RoutineId id) {
  if (auto* e = Find(id)) StopEntry(*e);
  Sweep();
}

void Routines::StopOwnedBy(const Component* owner) {
  // Routines without an owner hold null, so a null argument would otherwise stop them all.
  if (!owner) return;
  auto& s = TheScheduler();
  for (std::size_t i = 0; i < s.entries.size(); ++i) {
    if (s.entries[i]->owner == owner) StopEntry(*s.entries[i]);
  }
  Sweep();
}

void Routines::StopAll() {
  auto& s = TheScheduler();
  for (std::size_t i = 0; i < s.entries.size(); ++i) StopEntry(*s.entries[i]);
  Sweep();
}

// An id already swept, or never given out, such as the 0 Start returns for an empty routine, also
// counts as not running.
bool Routines::isRunning(RoutineId id) {
  auto* e = Find(id);
  return e && !e->finished && !e->stopped;
}

int Routines::runningCount() {
  auto& s = TheScheduler();
  return static_cast<int>(
      std::count_if(s.entries.begin(), s.entries.end(), [](const auto& e) { return !e->finished && !e->stopped; }));
}

}  // namespace engine
