// One frame of the engine with 1,000 running tweens (anchored moves, scale shakes and alpha
// fades on endless yoyo loops) over scenes of 1,000 and 10,000 objects with an updating
// component each; and the tween step alone for 1,000 and 10,000 tweens, to show it grows
// linearly. Goal: 10,000 objects with 1,000 tweens under 1 ms a frame. Time is per frame (or
// per step), in microseconds.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/rect_transform.h"
#include "engine/core/time.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"

namespace {

using namespace engine;

struct Spinner : Component {
  float angle = 0;
  void Update() override { angle += Time::deltaTime(); }
};

// `objects` objects under 100 parents, each with an updating component; the first `tweens` of
// them carry an image and are animated (a third each of moves, shakes and fades).
void BuildScene(int objects, int tweens) {
  Engine::Shutdown();
  Time::SetFixedStep(1.0f / 60);
  std::vector<GameObject*> parents;
  for (int i = 0; i < 100; ++i) parents.push_back(GameObject::Create("row" + std::to_string(i)));
  for (int i = 0; i < objects; ++i) {
    GameObject* o = GameObject::Create("slot", parents[static_cast<std::size_t>(i % 100)]);
    o->AddComponent<Spinner>();
    if (i >= tweens) continue;
    auto* image = o->AddComponent<Image>();
    switch (i % 3) {
      case 0:
        tween::MoveAnchored(o->transform(), {50, 35.6f}, 0.8f).SetLoops(-1, tween::LoopType::Yoyo);
        break;
      case 1:
        tween::ShakeScale(o->transform(), 0.3f, 0.5f, 15, 90, true).SetLoops(-1);
        break;
      default:
        tween::Fade(*image, 0.35f, 0.8f).SetLoops(-1, tween::LoopType::Yoyo);
        break;
    }
  }
  Engine::RunFrame();  // components start, tweens begin
}

void BM_FrameWithTweens(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  const int tweens = static_cast<int>(state.range(1));
  BuildScene(objects, tweens);
  for (auto _ : state) Engine::RunFrame();
  state.counters["running_tweens"] = tween::Tweens::runningCount();
  Engine::Shutdown();
}
BENCHMARK(BM_FrameWithTweens)->Args({1000, 1000})->Args({10000, 1000})->Unit(benchmark::kMicrosecond);

void BM_TweenStep(benchmark::State& state) {
  const int tweens = static_cast<int>(state.range(0));
  BuildScene(tweens, tweens);
  for (auto _ : state) {
    Time::BeginFrame();
    tween::Tweens::Step(Time::deltaTime());
  }
  state.counters["ns_per_tween"] =
      benchmark::Counter(static_cast<double>(tweens) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
  Engine::Shutdown();
}
BENCHMARK(BM_TweenStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
