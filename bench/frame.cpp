// One frame of the engine with many objects, and one pointer raycast over many graphics.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/event_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_camera.h"

namespace {

using namespace engine;

// Moves its object a little every frame, as a page's animated widgets do.
class Bobber : public Component {
 protected:
  void Start() override { base_ = gameObject()->transform().anchoredPosition(); }
  void Update() override {
    phase_ += Time::deltaTime();
    gameObject()->transform().SetAnchoredPosition({base_.x, base_.y + std::sin(phase_) * 2});
  }

 private:
  Vector2 base_;
  float phase_ = 0;
};

// `count` objects in rows of 100 under 10 groups, each with an image and an updating component.
GameObject* BuildScene(int count) {
  auto* root = GameObject::Create("ui");
  root->AddComponent<Canvas>();
  GameObject* group = nullptr;
  for (int i = 0; i < count; ++i) {
    if (i % (count / 10) == 0) group = GameObject::Create("group" + std::to_string(i), root);
    auto* o = GameObject::Create("item" + std::to_string(i), group);
    o->transform().SetAnchoredPosition(
        {static_cast<float>(i % 100) * 19 - 950, static_cast<float>(i / 100 % 50) * 20 - 500});
    o->transform().SetSizeDelta({18, 18});
    o->AddComponent<Image>();
    o->AddComponent<Bobber>();
  }
  return root;
}

void BM_FrameUpdate(benchmark::State& state) {
  Time::SetFixedStep(1.0f / 60);
  BuildScene(static_cast<int>(state.range(0)));
  Engine::RunFrame();  // Start runs in the first frame
  for (auto _ : state) Engine::RunFrame();
  state.SetLabel(std::to_string(state.range(0)) + " objects; time column = microseconds per frame");
  Engine::Shutdown();
}
BENCHMARK(BM_FrameUpdate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Raycast(benchmark::State& state) {
  Time::SetFixedStep(1.0f / 60);
  BuildScene(static_cast<int>(state.range(0)));
  Engine::RunFrame();
  // The bottom-left corner: the first item drawn, so every graphic above it is looked at.
  const Vector2 point = UICamera::CanvasToScreen({-950, -500});
  GameObject* hit = nullptr;
  for (auto _ : state) {
    hit = EventSystem::Raycast(point);
    benchmark::DoNotOptimize(hit);
  }
  if (!hit) state.SkipWithError("the raycast hit nothing");
  state.SetLabel(std::to_string(state.range(0)) + " graphics; time column = microseconds per raycast");
  Engine::Shutdown();
}
BENCHMARK(BM_Raycast)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
