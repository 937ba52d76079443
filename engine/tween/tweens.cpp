/*
 * Keeps the list of running tweens and moves each one forward once a frame. Adopt installs the
 * frame hook and the destroy listeners and adds the tween; Step then runs its delay, begin, loops
 * and completion through Advance. Handles and the runner share each tween's state, so killing just
 * marks it dead, and the list drops it at the end of the next step. An index from targets and
 * linked objects to tweens serves kills and destruction. Callbacks can start or kill tweens in the
 * middle of a step, which is why removal is put off and snapshots are taken.
 */
#include "engine/tween/tweens.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/hook/installed_hook.h"
#include "engine/hook/installed_listener.h"
#include "engine/tween/tween_core.h"

namespace engine::tween {
namespace {

using detail::TweenCore;

struct Runner {
  std::vector<std::shared_ptr<TweenCore>> tweens;
  // The tweens of each target and of each linked object, so that killing by target and
  // destroying an object cost only what that key holds. Entries of dead tweens, or of tweens
  // that moved to another key, are pruned lazily.
  std::unordered_map<const void*, std::vector<std::shared_ptr<TweenCore>>> byKey;
  // Starts from a constant, so without a call to Seed the sequence is the same in each run. Clear
  // leaves the generator as it is.
  std::mt19937_64 random{0x7733'5eed};
  InstalledHook hook{FramePhase::Tweens, [] { Tweens::Step(Time::deltaTime(), Time::unscaledDeltaTime()); },
                     [] { TheRunner().Clear(); }};
  // What is destroyed takes its tweens along, without their completions.
  InstalledDestroyListeners listeners{[](GameObject* o) { Tweens::KillLinked(o); },
                                      [](Component* c) { TheRunner().Drop(c, /*asLink=*/false); }};

  static Runner& TheRunner();

  // One list serves both roles of a key, so an entry stays valid while the key is either the
  // tween's target or its link.
  static bool Holds(const TweenCore& t, const void* key) { return t.alive && (t.target == key || t.link == key); }

  void Index(const void* key, const std::shared_ptr<TweenCore>& core) {
    if (!key) return;
    auto& list = byKey[key];
    std::erase_if(list, [key](const auto& t) { return !Holds(*t, key); });
    // The same tween can arrive twice under one key, when a target is set again or equals the
    // link. A second entry would make Drop count it twice.
    if (std::find(list.begin(), list.end(), core) == list.end()) list.push_back(core);
  }

  // The live tweens whose target (or link) is `key`.
  std::vector<std::shared_ptr<TweenCore>> Matching(const void* key, bool asLink) const {
    std::vector<std::shared_ptr<TweenCore>> out;
    auto it = key ? byKey.find(key) : byKey.end();
    if (it == byKey.end()) return out;
    for (const auto& t : it->second) {
      if (t->alive && (asLink ? t->link == key : t->target == key)) out.push_back(t);
    }
    return out;
  }

  // Leaves the tween in the list and in the index, which makes it usable in the middle of a step.
  // Clearing the callback lets go of its captures at once, even if a handle lives on.
  void Retire(TweenCore& t) {
    t.alive = false;
    t.onComplete = nullptr;
  }

  // Kills, without completion, the tweens whose target (or link) is `key`.
  int Drop(const void* key, bool asLink) {
    auto matched = Matching(key, asLink);
    for (auto& t : matched) Retire(*t);
    if (auto it = byKey.find(key); it != byKey.end()) {
      std::erase_if(it->second, [key](const auto& t) { return !Holds(*t, key); });
      if (it->second.empty()) byKey.erase(it);
    }
    return static_cast<int>(matched.size());
  }

  // Drops ended tweens, and their index entries, so nothing they hold outlives them.
  void Compact() {
    std::vector<const void*> keys;
    // The keys are noted while the tweens are still there to be read, since the index lists can be
    // cleaned only after that. A key noted twice does no harm: the second pass finds nothing left
    // to remove.
    std::erase_if(tweens, [&keys](const auto& t) {
      if (t->alive) return false;
      keys.push_back(t->target);
      keys.push_back(t->link);
      return true;
    });
    for (const void* key : keys) {
      auto it = key ? byKey.find(key) : byKey.end();
      if (it == byKey.end()) continue;
      std::erase_if(it->second, [key](const auto& t) { return !Holds(*t, key); });
      if (it->second.empty()) byKey.erase(it);
    }
  }

  void Clear() {
    // Handles, and a step in progress, can still own these tweens after the lists are emptied, so
    // the flag is what tells them it is over.
    for (auto& t : tweens) t->alive = false;
    tweens.clear();
    byKey.clear();
  }
};

// Never freed: the frame loop's hook list may outlive any static here.
Runner& Runner::TheRunner() {
  static Runner* runner = new Runner;
  return *runner;
}

Runner& TheRunner() { return Runner::TheRunner(); }

bool Forward(const TweenCore& t) { return t.loopType != LoopType::Yoyo || t.completedLoops % 2 == 0; }

// A backward loop mirrors the fraction before easing, so it retraces the way out. With InQuad,
// 0.25 into the way back evaluates 0.75 and gives 0.5625, the value seen at 0.75 on the way out.
void ApplyAt(TweenCore& t, float fraction) { t.Apply(Evaluate(t.ease, Forward(t) ? fraction : 1 - fraction)); }

struct FunctionPlan {
  std::function<void()> begin;
  std::function<void(float)> apply;
  void Begin() {
    if (begin) begin();
  }
  void Apply(float e) {
    if (apply) apply(e);
  }
};

// The callback is moved out before Retire clears it, and runs after the tween is dead. Inside it
// the tween is already inactive, so killing it again does nothing and the completion cannot run
// twice.
void Finish(TweenCore& t) {
  auto callback = std::move(t.onComplete);
  TheRunner().Retire(t);
  if (callback) callback();
}

// Complete calls this too, so a tween killed with completion before its first step still reads its
// start value.
void Begin(TweenCore& t) {
  if (t.begun) return;
  t.begun = true;
  t.Begin();
}

int TotalLoops(const TweenCore& t) { return t.loops < 0 ? -1 : std::max(1, t.loops); }

// Puts the tween on its very end (the end of its last loop) and completes it.
void Complete(TweenCore& t) {
  Begin(t);
  const int total = TotalLoops(t);
  // The direction of the last loop decides the end value. A Yoyo tween of two loops gets index 1,
  // runs backwards and so ends on its start value. An endless tween keeps its current index and
  // ends wherever the current loop is heading.
  if (total > 0) t.completedLoops = total - 1;
  t.elapsed = t.duration;
  ApplyAt(t, 1);
  t.completedLoops = std::max(1, total);
  Finish(t);
}

void Advance(TweenCore& t, float dt) {
  if (t.delay > 0) {
    t.delay -= dt;
    if (t.delay > 0) return;
    // Time left over after the delay goes to the tween. With a delay of 0.1 and a step of 0.25, it
    // begins and moves by 0.15 in the same step.
    dt = -t.delay;
    t.delay = 0;
  }
  Begin(t);
  if (t.duration <= 0) {
    // Nothing to animate: show the end. An endless loop of nothing never completes.
    if (t.loops < 0) {
      ApplyAt(t, 1);
    } else {
      Complete(t);
    }
    return;
  }
  t.elapsed += dt;
  const int total = TotalLoops(t);
  // One long step can cross several loops: 1.2 s into loops of 0.5 s leaves two completed and 0.2
  // s elapsed. Landing exactly on a loop's end counts as the start of the next, except for the
  // last loop. The duration is above 0 here, without which this would not end.
  while (t.elapsed >= t.duration) {
    if (total >= 0 && t.completedLoops + 1 >= total) {
      Complete(t);
      return;
    }
    t.elapsed -= t.duration;
    ++t.completedLoops;
  }
  ApplyAt(t, t.elapsed / t.duration);
}

// Keeps one failing tween from stopping the rest of the step. Completions run inside it as well,
// so an exception from one of them is logged in the same way.
template <typename Step>
void Guarded(TweenCore& t, Step step) {
  try {
    step(t);
  } catch (const std::exception& e) {
    Log::Error("tween failed: {}", e.what());
    TheRunner().Retire(t);
  }
}

}  // namespace

// ---- Tween handle

Tween& Tween::SetEase(Ease ease) {
  if (core_) core_->ease = ease;
  return *this;
}

Tween& Tween::SetEase(std::string_view name) {
  if (auto ease = ParseEase(name)) {
    SetEase(*ease);
  } else {
    Log::Warning("unknown ease \"{}\"", name);
  }
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  if (core_) {
    core_->loops = loops < 0 ? -1 : loops;
    core_->loopType = type;
  }
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  // Once the tween has begun, a new delay is ignored, and a negative one counts as none.
  if (core_ && !core_->begun) core_->delay = std::max(0.0f, seconds);
  return *this;
}

Tween& Tween::SetUpdate(bool unscaled) {
  if (core_) core_->unscaled = unscaled;
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  // A dead tween will not run a completion, so storing one would just keep its captures alive as
  // long as the handle.
  if (core_ && core_->alive) core_->onComplete = std::move(callback);
  return *this;
}

Tween& Tween::SetTarget(const void* target) {
  if (!core_) return *this;
  // The entry under the former target is left behind, but Matching compares the current target, so
  // a kill by the old key no longer finds this tween.
  core_->target = target;
  if (core_->alive) TheRunner().Index(target, core_);
  return *this;
}

Tween& Tween::SetLink(GameObject* object) {
  if (!core_) return *this;
  core_->link = object;
  if (core_->alive) TheRunner().Index(object, core_);
  return *this;
}

void Tween::Kill(bool complete) {
  if (!core_ || !core_->alive) return;
  if (complete) Guarded(*core_, Complete);
  TheRunner().Retire(*core_);
}

bool Tween::isActive() const { return core_ && core_->alive; }
float Tween::duration() const { return core_ ? core_->duration : 0; }
float Tween::progress() const {
  if (!core_) return 0;
  // A zero duration has no fraction to divide out, so it reads 0 until the tween ends and 1
  // afterwards.
  if (core_->duration <= 0) return core_->alive ? 0 : 1;
  return std::clamp(core_->elapsed / core_->duration, 0.0f, 1.0f);
}
int Tween::completedLoops() const { return core_ ? core_->completedLoops : 0; }
const void* Tween::target() const { return core_ ? core_->target : nullptr; }

// ---- Runner

Tween Tweens::Start(float duration, std::function<void()> begin, std::function<void(float)> apply) {
  return Adopt(std::make_shared<detail::TweenOf<FunctionPlan>>(FunctionPlan{std::move(begin), std::move(apply)}),
               duration);
}

Tween Tweens::Adopt(std::shared_ptr<TweenCore> core, float duration) {
  auto& r = TheRunner();
  // Asked for with each new tween, because an engine shutdown can come in between and later tweens
  // must still be stepped.
  r.hook.Ensure();
  r.listeners.Ensure();
  core->duration = std::max(0.0f, duration);
  core->createdFrame = Time::frameCount();
  r.tweens.push_back(core);
  return Tween(std::move(core));
}

void Tweens::Step(float deltaTime, float unscaledDeltaTime) {
  auto& r = TheRunner();
  const auto frame = Time::frameCount();
  // Tweens made by a completion join the list and wait for the next frame.
  const std::size_t count = r.tweens.size();
  // The second bound matters when a completion empties the list during the loop.
  for (std::size_t i = 0; i < count && i < r.tweens.size(); ++i) {
    TweenCore* core = r.tweens[i].get();
    // A tween made earlier in this same frame is passed over until the next one, and so is one
    // killed by a tween before it in the list.
    if (!core->alive || core->createdFrame >= frame) continue;
    auto keep = r.tweens[i];  // a completion may clear the list
    const float dt = core->unscaled ? unscaledDeltaTime : deltaTime;
    Guarded(*core, [dt](TweenCore& t) { Advance(t, dt); });
  }
  // Waits for the loop to end, since erasing inside it would shift the positions still to be
  // visited.
  r.Compact();
}

int Tweens::Kill(const void* target, bool complete) {
  auto& r = TheRunner();
  if (!complete) return r.Drop(target, /*asLink=*/false);
  // Completions may start or kill tweens: work on a snapshot.
  auto matched = r.Matching(target, /*asLink=*/false);
  for (auto& t : matched) Tween(t).Kill(true);
  return static_cast<int>(matched.size());
}

int Tweens::KillLinked(const GameObject* object) { return TheRunner().Drop(object, /*asLink=*/true); }

void Tweens::KillAll() {
  auto& r = TheRunner();
  // Marks the tweens and leaves the list itself alone, so a callback can call this during a step.
  for (auto& t : r.tweens) r.Retire(*t);
  r.byKey.clear();
}

int Tweens::runningCount() {
  auto& r = TheRunner();
  return static_cast<int>(std::count_if(r.tweens.begin(), r.tweens.end(), [](auto& t) { return t->alive; }));
}

int Tweens::runningCount(const void* target) {
  return static_cast<int>(TheRunner().Matching(target, /*asLink=*/false).size());
}

std::mt19937_64& Tweens::random() { return TheRunner().random; }
void Tweens::Seed(std::uint64_t seed) { TheRunner().random.seed(seed); }

}  // namespace engine::tween
