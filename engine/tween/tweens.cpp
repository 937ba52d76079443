#include "engine/tween/tweens.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/hook/installed_hook.h"
#include "engine/tween/tween_core.h"

namespace engine::tween {
namespace {

using detail::TweenCore;

struct Runner {
  std::vector<std::shared_ptr<TweenCore>> tweens;
  std::mt19937_64 random{0x7733'5eed};
  bool stepping = false;
  InstalledHook hook{FramePhase::Tweens, [] { Tweens::Step(Time::deltaTime()); },
                     [] { TheRunner().Clear(); }};

  static Runner& TheRunner();
  void Clear() {
    for (auto& t : tweens) t->alive = false;
    tweens.clear();
  }
};

// Never freed: the frame loop's hook list may outlive any static here.
Runner& Runner::TheRunner() {
  static Runner* runner = new Runner;
  return *runner;
}

Runner& TheRunner() { return Runner::TheRunner(); }

bool Forward(const TweenCore& t) { return t.loopType != LoopType::Yoyo || t.completedLoops % 2 == 0; }

void ApplyAt(TweenCore& t, float fraction) {
  t.apply(Evaluate(t.ease, Forward(t) ? fraction : 1 - fraction));
}

void Finish(TweenCore& t) {
  t.alive = false;
  auto callback = std::move(t.onComplete);
  t.onComplete = nullptr;
  if (callback) callback();
}

void Begin(TweenCore& t) {
  if (t.begun) return;
  t.begun = true;
  if (t.begin) t.begin();
}

// Advances one tween; false once it has ended.
void Advance(TweenCore& t, float dt) {
  if (t.delay > 0) {
    t.delay -= dt;
    if (t.delay > 0) return;
    dt = -t.delay;
    t.delay = 0;
  }
  Begin(t);
  if (t.duration <= 0) {
    // Nothing to animate: show the end. An endless loop of nothing never completes.
    t.elapsed = 0;
    if (t.loops < 0) {
      ApplyAt(t, 1);
      return;
    }
    t.completedLoops = std::max(0, std::max(1, t.loops) - 1);
    ApplyAt(t, 1);
    t.completedLoops = std::max(1, t.loops);
    Finish(t);
    return;
  }
  t.elapsed += dt;
  const int total = t.loops < 0 ? -1 : std::max(1, t.loops);
  while (t.elapsed >= t.duration) {
    if (total >= 0 && t.completedLoops + 1 >= total) {
      t.elapsed = t.duration;
      ApplyAt(t, 1);
      t.completedLoops = total;
      Finish(t);
      return;
    }
    t.elapsed -= t.duration;
    ++t.completedLoops;
  }
  ApplyAt(t, t.elapsed / t.duration);
}

void Complete(TweenCore& t) {
  if (!t.alive) return;
  Begin(t);
  if (t.loops >= 0) {
    const int total = std::max(1, t.loops);
    t.completedLoops = total - 1;
  }
  t.elapsed = t.duration;
  ApplyAt(t, 1);
  t.completedLoops = std::max(1, t.loops);
  Finish(t);
}

void Guarded(TweenCore& t, void (*step)(TweenCore&, float), float dt) {
  try {
    step(t, dt);
  } catch (const std::exception& e) {
    Log::Error("tween failed: {}", e.what());
    t.alive = false;
  }
}

void Compact(Runner& r) {
  if (r.stepping) return;
  std::erase_if(r.tweens, [](const auto& t) { return !t->alive; });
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
  if (core_ && !core_->begun) core_->delay = std::max(0.0f, seconds);
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  if (core_ && core_->alive) core_->onComplete = std::move(callback);
  return *this;
}

Tween& Tween::SetTarget(const void* target) {
  if (core_) core_->target = target;
  return *this;
}

Tween& Tween::SetLink(GameObject* object) {
  if (core_) core_->link = object;
  return *this;
}

void Tween::Kill(bool complete) {
  if (!core_ || !core_->alive) return;
  if (complete) {
    Guarded(*core_, [](TweenCore& t, float) { Complete(t); }, 0);
  }
  core_->alive = false;
  core_->onComplete = nullptr;
  Compact(TheRunner());
}

bool Tween::isActive() const { return core_ && core_->alive; }
float Tween::duration() const { return core_ ? core_->duration : 0; }
float Tween::progress() const {
  if (!core_ || core_->duration <= 0) return core_ && !core_->alive ? 1 : 0;
  return std::clamp(core_->elapsed / core_->duration, 0.0f, 1.0f);
}
int Tween::completedLoops() const { return core_ ? core_->completedLoops : 0; }
const void* Tween::target() const { return core_ ? core_->target : nullptr; }

// ---- Runner

Tween Tweens::Start(float duration, std::function<void()> begin, std::function<void(float)> apply) {
  auto& r = TheRunner();
  r.hook.Ensure();
  auto core = std::make_shared<TweenCore>();
  core->begin = std::move(begin);
  core->apply = std::move(apply);
  core->duration = std::max(0.0f, duration);
  core->createdFrame = Time::frameCount();
  r.tweens.push_back(core);
  return Tween(std::move(core));
}

void Tweens::Step(float deltaTime) {
  auto& r = TheRunner();
  const auto frame = Time::frameCount();
  r.stepping = true;
  // Tweens made by a completion join the list and wait for the next frame.
  const std::size_t count = r.tweens.size();
  for (std::size_t i = 0; i < count; ++i) {
    auto core = r.tweens[i];  // a callback may clear the list
    if (!core->alive || core->createdFrame >= frame) continue;
    Guarded(*core, Advance, deltaTime);
    if (r.tweens.empty()) break;
  }
  r.stepping = false;
  Compact(r);
}

int Tweens::Kill(const void* target, bool complete) {
  auto& r = TheRunner();
  // Completions may start or kill tweens: work on a snapshot.
  std::vector<std::shared_ptr<TweenCore>> matched;
  for (auto& t : r.tweens) {
    if (t->alive && t->target == target) matched.push_back(t);
  }
  for (auto& t : matched) Tween(t).Kill(complete);
  Compact(r);
  return static_cast<int>(matched.size());
}

int Tweens::KillLinked(const GameObject* object) {
  auto& r = TheRunner();
  int killed = 0;
  for (auto& t : r.tweens) {
    if (t->alive && t->link == object) {
      t->alive = false;
      t->onComplete = nullptr;
      ++killed;
    }
  }
  Compact(r);
  return killed;
}

void Tweens::KillAll() {
  auto& r = TheRunner();
  for (auto& t : r.tweens) {
    t->alive = false;
    t->onComplete = nullptr;
  }
  Compact(r);
}

int Tweens::runningCount() {
  auto& r = TheRunner();
  return static_cast<int>(std::count_if(r.tweens.begin(), r.tweens.end(), [](auto& t) { return t->alive; }));
}

int Tweens::runningCount(const void* target) {
  auto& r = TheRunner();
  return static_cast<int>(std::count_if(r.tweens.begin(), r.tweens.end(),
                                        [target](auto& t) { return t->alive && t->target == target; }));
}

std::mt19937_64& Tweens::random() { return TheRunner().random; }
void Tweens::Seed(std::uint64_t seed) { TheRunner().random.seed(seed); }

}  // namespace engine::tween
