/*
 * Runs particle emitters through whole engine frames and checks what they simulate, when they stop
 * and what they draw. The fixture fixes the frame step at a quarter second, so a duration or
 * lifetime turns directly into a number of frames. Adding an emitter to an active object already
 * starts a play with the default fields, which is why tests that then change the burst or its
 * colours call Play again. Stop notices are observed through small listener components placed
 * beside the emitter. Engine state is global, so tests that build several scenes shut the engine
 * down between them.
 */
#include "engine/particles/particle_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/particles/particle_stop_listener.h"
#include "engine/pool/object_pool.h"
#include "engine/render/draw_list.h"
#include "engine/render/graphics.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/view/instantiate.h"
#include "engine/view/view_asset.h"

namespace engine {
namespace {

struct StopCounter : Component, ParticleStopListener {
  int stops = 0;
  void OnParticleSystemStopped() override { ++stops; }
};

class ParticleSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A quarter is exact in binary floating point, so summed steps reach 0.5 or 1 without rounding
    // and a play ends on a predictable frame.
    Time::SetFixedStep(0.25f);
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::RunFrame();
  }
  // Leaves burstCount at its default of 10, which the replay test relies on when it counts
  // particles.
  static ParticleSystem* Effect(GameObject* object, float duration, float lifetime, ParticleSystem::StopAction action) {
    auto* ps = object->AddComponent<ParticleSystem>();
    ps->duration = duration;
    ps->lifetime = lifetime;
    ps->stopAction = action;
    ps->Play();  // the fields were set after it started on creation
    return ps;
  }
};

TEST_F(ParticleSystemTest, BurstsFlyAtTheirSpeedAndFadeOverTheirLife) {
  GameObject* fx = GameObject::Create("CFX3_Hit_SmokePuff");
  auto* ps = fx->AddComponent<ParticleSystem>();
  ps->burstCount = 12;
  ps->speed = 2;
  ps->lifetime = 1;
  ps->startColor = {1, 0, 0, 1};
  ps->endColor = {0, 0, 1, 0};
  ps->Play();
  EXPECT_EQ(ps->particleCount(), 12);
  Frames(2);
  for (const auto& p : ps->particles()) {
    EXPECT_NEAR(std::hypot(p.position.x, p.position.y), 1.0f, 1e-5f);  // 2 units/s for 0.5 s
    EXPECT_EQ(p.position.z, 0);
    // Age 0.5 of a lifetime of 1 is the midpoint of the blend: red and alpha fall from 1 to 0.5
    // while blue rises from 0 to 0.5.
    EXPECT_EQ(ps->ColorOf(p), (Color{0.5f, 0, 0.5f, 0.5f}));
  }
  // Four frames make 1 second, which ends both the lifetime and the default duration of 1;
  // isStopped needs both to be over.
  Frames(2);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleSystemTest, StopActionsRunOnceWhenDurationAndLastParticleAreOver) {
  using SA = ParticleSystem::StopAction;
  struct Case {
    SA action;
    float duration;
    float lifetime;
    // The whole burst is born at the start, so this is the longer of duration and lifetime divided
    // by 0.25: 0.5 and 1.0 give 4, 0.75 and 0.25 give 3.
    int stopFrame;  // the frame in which it stops
  };
  const Case cases[] = {
      {SA::Notify, 0.5f, 1.0f, 4},    {SA::Notify, 1.0f, 0.25f, 4}, {SA::Disable, 0.5f, 0.5f, 2},
      {SA::Destroy, 0.75f, 0.25f, 3}, {SA::None, 0.25f, 0.25f, 1},
  };
  for (const auto& c : cases) {
    // Without a fresh engine, the "fx" of an earlier case could still be found by FindRoot in the
    // Destroy case.
    Engine::Shutdown();
    GameObject* fx = GameObject::Create("fx");
    auto* first = fx->AddComponent<StopCounter>();
    auto* second = fx->AddComponent<StopCounter>();
    auto* elsewhere = GameObject::Create("other")->AddComponent<StopCounter>();
    auto* ps = Effect(fx, c.duration, c.lifetime, c.action);
    // Runs up to one frame before the expected stop; for a stopFrame of 1 that is no frame at all,
    // and the effect must be playing straight after Play.
    Frames(c.stopFrame - 1);
    EXPECT_TRUE(ps->isPlaying()) << static_cast<int>(c.action);
    EXPECT_EQ(first->stops, 0);
    Engine::RunFrame();
    const int expected = c.action == SA::Notify ? 1 : 0;
    if (c.action == SA::Destroy) {
      EXPECT_EQ(GameObject::FindRoot("fx"), nullptr);
      // The emitter and both counters went with their object, so the checks below must not touch
      // those pointers.
      continue;
    }
    EXPECT_TRUE(ps->isStopped());
    EXPECT_EQ(first->stops, expected);
    EXPECT_EQ(second->stops, expected);
    // The notice stays on the emitter's own object and does not reach listeners elsewhere in the
    // scene.
    EXPECT_EQ(elsewhere->stops, 0);
    EXPECT_EQ(fx->activeSelf(), c.action != SA::Disable);
    Frames(3);
    EXPECT_EQ(first->stops, expected);  // once per play
  }
}

TEST_F(ParticleSystemTest, ReplaysAtEveryActivationAndFreezesAtTimeScaleZero) {
  GameObject* fx = GameObject::Create("fx");
  auto* counter = fx->AddComponent<StopCounter>();
  auto* ps = Effect(fx, 0.25f, 0.5f, ParticleSystem::StopAction::Notify);
  // The lifetime of 0.5 outlasts the duration of 0.25, so the stop falls in the second frame.
  Frames(2);
  EXPECT_EQ(counter->stops, 1);
  fx->SetActive(false);
  EXPECT_FALSE(ps->isPlaying());
  fx->SetActive(true);
  EXPECT_TRUE(ps->isPlaying());
  // Activation alone brought a full new burst; Play was not called here.
  EXPECT_EQ(ps->particleCount(), 10);
  Time::SetTimeScale(0);
  // Scaled steps are zero, so ten frames neither advance the clock nor age a particle, though
  // unfrozen the effect would end after two.
  Frames(10);
  EXPECT_EQ(counter->stops, 1);
  EXPECT_EQ(ps->time(), 0);
  Time::SetTimeScale(1);
  // The replay still needs its full two frames, which shows that the frozen ones counted for
  // nothing.
  Frames(2);
  EXPECT_EQ(counter->stops, 2);
  // Cleared by hand: no stop action.
  ps->Play();
  ps->Stop(/*clear=*/true);
  // One frame more than a full play takes, so a stop notice that was merely late would show up
  // too.
  Frames(3);
  EXPECT_EQ(counter->stops, 2);
}

// What a pooled effect carries: it gives its object back to the pool when its particles stop.
struct ReturnToPool : Component, ParticleStopListener {
  // Not owned. It must be set before the effect first stops, because the callback uses it without
  // a null check.
  ObjectPool<GameObject*>* pool = nullptr;
  // Release runs the pool's return action, so the object is deactivated from within its own
  // emitter's stop notice.
  void OnParticleSystemStopped() override { pool->Release(gameObject()); }
};

TEST_F(ParticleSystemTest, APooledEffectGoesBackWhenItStopsAndReplaysWhenTakenAgain) {
  ObjectPool<GameObject*>* poolPtr = nullptr;
  // The create action captures poolPtr by reference and runs inside Get, not during construction,
  // so it sees the address assigned below as long as that happens before the first Get.
  ObjectPool<GameObject*> pool({[&] {
                                  GameObject* fx = GameObject::Create("Effect/CFX3_Hit_Light_C_Air");
                                  auto* ps = fx->AddComponent<ParticleSystem>();
                                  ps->duration = 0.5f;
                                  ps->lifetime = 0.25f;
                                  ps->stopAction = ParticleSystem::StopAction::Notify;
                                  fx->AddComponent<ReturnToPool>()->pool = poolPtr;
                                  return fx;
                                },
                                [](GameObject* o) { o->SetActive(true); }, [](GameObject* o) { o->SetActive(false); },
                                [](GameObject* o) { GameObject::Destroy(o); }},
                               {.maxSize = 10});
  poolPtr = &pool;
  GameObject* a = pool.Get();
  // The duration of 0.5 outlasts the lifetime of 0.25, so the effect is still out after one frame
  // and returns itself in the second.
  Frames(1);
  EXPECT_TRUE(a->activeSelf());
  Frames(1);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(pool.countInactive(), 1);
  // The take action reactivates the object, and that activation is what restarts the emitter.
  GameObject* again = pool.Get();
  EXPECT_EQ(again, a);
  EXPECT_TRUE(a->GetComponent<ParticleSystem>()->isPlaying());
  Frames(2);
  EXPECT_EQ(pool.countInactive(), 1);
}

TEST_F(ParticleSystemTest, DirectionsRepeatWithASeedAndParticlesDrawWhereTheEffectIs) {
  auto positions = [](std::uint64_t seed) {
    Engine::Shutdown();
    // Seeding has to come before AddComponent, which draws the burst directions as it starts the
    // play.
    ParticleSystem::Seed(seed);
    auto* ps = GameObject::Create("fx")->AddComponent<ParticleSystem>();
    // Particles start at the local origin whatever their direction, so one step is needed before
    // their positions can differ between seeds.
    Engine::RunFrame();
    std::vector<float> out;
    for (const auto& p : ps->particles()) out.push_back(p.position.x);
    return out;
  };
  EXPECT_EQ(positions(1), positions(1));
  EXPECT_NE(positions(1), positions(2));

  Engine::Shutdown();
  Screen::SetSize(1920, 1080);
  GameObject* fx = GameObject::Create("fx");
  fx->transform().SetPosition({1, 0.5f, 95});  // world units: 100 canvas units each
  auto* ps = fx->AddComponent<ParticleSystem>();
  ps->burstCount = 3;
  ps->size = 0.2f;
  ps->startColor = {0.25f, 0.5f, 0.75f, 1};
  ps->Play();
  DrawList list;
  ParticleSystem::PopulateAll(list, /*behindCanvas=*/true);
  EXPECT_TRUE(list.commands.empty());  // z 95 is in front of the canvas
  ParticleSystem::PopulateAll(list, /*behindCanvas=*/false);
  ASSERT_EQ(list.commands.size(), 3u);
  const auto& quad = std::get<DrawQuad>(list.commands[0]);
  // The screen centre is (960, 540) and position (1, 0.5) adds (100, 50). A size of 0.2 is 20
  // pixels, so the quad reaches 10 to each side: x from 1050 to 1070, bottom at 580. No frame has
  // run since Play, so the particles still sit on the object.
  EXPECT_NEAR(quad.corners[0].x, 960 + 100 - 10, 1e-3f);
  EXPECT_NEAR(quad.corners[0].y, 540 + 50 - 10, 1e-3f);
  EXPECT_NEAR(quad.corners[2].x, 960 + 100 + 10, 1e-3f);
  EXPECT_EQ(quad.color, ps->startColor);
  fx->SetActive(false);
  // The three quads from before must go first, or the list could not show that an inactive effect
  // adds none.
  list.Clear();
  ParticleSystem::PopulateAll(list, false);
  EXPECT_TRUE(list.commands.empty());
}

TEST_F(ParticleSystemTest, TheFrameDrawsEffectsAboveTheCanvas) {
  GameObject* ui = GameObject::Create("UIRoot");
  ui->AddComponent<Canvas>();
  ui->AddComponent<Image>();  // a full-canvas panel
  GameObject* fx = GameObject::Create("fx");
  fx->transform().SetPosition({0, 0, 95});
  auto* ps = fx->AddComponent<ParticleSystem>();
  ps->burstCount = 2;
  // Equal start and end colours keep the particles' colour constant while the frame ages them, so
  // it can be compared exactly.
  ps->startColor = ps->endColor = {0, 1, 0, 1};
  ps->Play();
  Engine::RunFrame();
  const auto& frame = Graphics::lastFrame();
  // One quad for the panel and two for the particles.
  ASSERT_EQ(frame.commands.size(), 3u);
  EXPECT_NE(std::get<DrawQuad>(frame.commands[0]).color, ps->startColor);  // the panel first
  EXPECT_EQ(std::get<DrawQuad>(frame.commands[2]).color, ps->startColor);
}

TEST_F(ParticleSystemTest, EffectTemplatesCarryTheEmitterAndCopiesReplayIt) {
  auto view = ViewAsset::Parse("Effect/CFX3_Hit_SmokePuff", R"({
    "name": "CFX3_Hit_SmokePuff",
    "components": [{"type": "ParticleSystem", "burstCount": 6, "lifetime": 0.5, "duration": 0.25,
                    "speed": 3, "stopAction": 1, "startColor": "#FF8000FF"}]
  })");
  ASSERT_TRUE(view);
  GameObject* fx = view->Build();
  auto* ps = fx->GetComponent<ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->particleCount(), 6);  // played on activation with the view's fields
  EXPECT_EQ(ps->stopAction, ParticleSystem::StopAction::Disable);
  EXPECT_EQ(ps->speed, 3);
  GameObject* copy = Instantiate(fx);
  auto* copied = copy->GetComponent<ParticleSystem>();
  EXPECT_EQ(copied->particleCount(), 6);
  EXPECT_EQ(copied->startColor, ps->startColor);
  // The lifetime of 0.5 decides the stop here, and the original and its copy each run their own
  // play to its end and disable their own object.
  Frames(2);
  EXPECT_FALSE(fx->activeSelf());
  EXPECT_FALSE(copy->activeSelf());
}

}  // namespace
}  // namespace engine
