/*
 * Runs the pool manager through real engine frames on effect templates written to a temporary
 * resource folder. The tests take objects by template path, send them back by calling the
 * despawner or by letting the particles stop, then check the pool's inactive count and which
 * object is handed out next. Identity is compared by pointer, so reuse is told apart from a fresh
 * copy with the same name. The last test turns to the shipped resource folder and makes the same
 * round trip there.
 */
#include "client/content/ko_pool_manager.h"

#include <gtest/gtest.h>

#include <set>

#include "client/content/effect_auto_dispose.h"
#include "client/content/ko_loader.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/memory_log_sink.h"
#include "engine/core/time.h"
#include "engine/particles/particle_system.h"
#include "engine/testing/temp_dir.h"

namespace content {
namespace {

// An effect as the shipped templates are: an emitter and a despawner naming its own pool.
std::string EffectView(const std::string& name, const std::string& poolName, float seconds = 0.1f) {
  // The emitter's duration and particle lifetime are both `seconds`; at the fixture's 0.02 s a
  // frame, the default 0.1 s is five frames, far below the frame limits of the waiting loops.
  return R"({"name": ")" + name + R"(", "components": [
    {"type": "ParticleSystem", "duration": )" +
         std::to_string(seconds) + R"(, "lifetime": )" + std::to_string(seconds) +
         R"(, "burstCount": 4, "stopAction": 0},
    {"type": "EffectAutoDispose", "poolName": ")" +
         poolName + R"("}]})";
}

class KoPoolManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed step makes the waits count simulated time, not machine speed: 100 frames are always
    // 2 s.
    engine::Time::SetFixedStep(0.02f);
    dir_.Write("Effect/Puff.json", EffectView("Puff", "Effect/Puff"));
    // The template names a pool other than its own path on purpose, to show that the manager
    // overwrites it.
    dir_.Write("Effect/Misnamed.json", EffectView("Misnamed", "Effect/Other"));
    dir_.Write("Effect/Plain.json", R"({"name": "Plain", "components": [{"type": "ParticleSystem"}]})");
    engine::Resources::SetRoot(dir_.path());
    log_ = std::make_shared<engine::MemoryLogSink>();
    engine::Log::AddSink(log_);
    KoLoader::Instance();
    pools_ = KoPoolManager::Instance();
  }
  void TearDown() override {
    // The log is shared by the whole process, so the sink is taken out before the next test adds
    // its own.
    engine::Log::RemoveSink(log_);
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::RunFrame();
  }

  engine::testing::TempDir dir_;
  std::shared_ptr<engine::MemoryLogSink> log_;
  KoPoolManager* pools_ = nullptr;
};

TEST_F(KoPoolManagerTest, TwelveReturnedEffectsLeaveTenInThePoolAndTheSameObjectsComeBack) {
  std::vector<engine::GameObject*> taken;
  // Nothing is returned between the calls, so the pool has to create all twelve objects; its limit
  // of ten bounds only the waiting ones.
  for (int i = 0; i < 12; ++i) taken.push_back(pools_->Get("Effect/Puff"));
  EXPECT_EQ(std::set<engine::GameObject*>(taken.begin(), taken.end()).size(), 12u);
  for (engine::GameObject* effect : taken) {
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->activeSelf());
    EXPECT_EQ(effect->name(), "Puff(Clone)");
    auto* despawn = effect->GetComponent<KoAutoDespawn>();
    ASSERT_NE(despawn, nullptr);
    EXPECT_EQ(despawn->poolName, "Effect/Puff");
    EXPECT_EQ(despawn->pool, pools_->GetPool("Effect/Puff"));
  }
  // Returned in order, objects 0 to 9 fill the pool, and 10 and 11 find it full and are destroyed.
  for (engine::GameObject* effect : taken) effect->GetComponent<KoAutoDespawn>()->Release();

  EffectPool* pool = pools_->GetPool("Effect/Puff");
  EXPECT_EQ(pool->countInactive(), 10);
  int kept = 0, destroyed = 0;
  for (engine::GameObject* effect : taken) {
    // The flags are read before another frame runs, because objects already marked for destruction
    // are still dereferenced here.
    if (effect->isDestroying()) {
      ++destroyed;
    } else {
      ++kept;
      EXPECT_FALSE(effect->activeSelf());
    }
  }
  EXPECT_EQ(kept, 10);
  EXPECT_EQ(destroyed, 2);

  // Returning one twice is refused, and the most recently returned comes out first.
  taken[9]->GetComponent<KoAutoDespawn>()->Release();
  EXPECT_EQ(pool->countInactive(), 10);
  Frames(1);
  engine::GameObject* again = pools_->Get("Effect/Puff");
  // Object 9 was the last one the pool had room for, so it sits on top.
  EXPECT_EQ(again, taken[9]);
  EXPECT_TRUE(again->activeSelf());
}

TEST_F(KoPoolManagerTest, AnEffectGoesBackWhenItsParticlesStopAndIsHandedOutAgain) {
  engine::GameObject* effect = pools_->Get("Effect/Puff");
  ASSERT_NE(effect, nullptr);
  auto* system = effect->GetComponent<engine::ParticleSystem>();
  ASSERT_NE(system, nullptr);
  // Nothing in this test calls `Release`, so the return depends on the particle system announcing
  // its stop.
  EXPECT_EQ(system->stopAction, engine::ParticleSystem::StopAction::Notify);
  // The frame limit turns an effect that never stops into a failed check instead of a hang.
  for (int i = 0; i < 100 && effect->activeSelf(); ++i) Frames(1);
  EXPECT_FALSE(effect->activeSelf());
  EXPECT_EQ(pools_->GetPool("Effect/Puff")->countInactive(), 1);

  engine::GameObject* next = pools_->Get("Effect/Puff");
  EXPECT_EQ(next, effect);
  EXPECT_TRUE(next->activeSelf());
  // The test never calls a play function: activating the object on take must be enough to restart
  // the emitter.
  EXPECT_TRUE(system->isPlaying());
  // It plays again and comes back again.
  for (int i = 0; i < 100 && effect->activeSelf(); ++i) Frames(1);
  EXPECT_FALSE(effect->activeSelf());
  EXPECT_EQ(pools_->GetPool("Effect/Puff")->countInactive(), 1);
}

TEST_F(KoPoolManagerTest, PooledEffectsOutliveSceneLoads) {
  engine::GameObject* effect = pools_->Get("Effect/Puff");
  effect->GetComponent<KoAutoDespawn>()->Release();
  // The effect is waiting in the pool at this point, and survives because it was marked with
  // `DontDestroyOnLoad` on creation.
  engine::Engine::DestroySceneRoots();
  Frames(1);
  engine::GameObject* next = pools_->Get("Effect/Puff");
  EXPECT_EQ(next, effect);
  EXPECT_TRUE(next->activeInHierarchy());
  EXPECT_EQ(next->name(), "Puff(Clone)");
}

TEST_F(KoPoolManagerTest, TemplatesWithoutADespawnerOrWithAnotherPoolNameOrNoneAtAll) {
  engine::GameObject* plain = pools_->Get("Effect/Plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->activeSelf());
  EXPECT_TRUE(log_->Contains("KoAutoDespawn is NULL ->Effect/Plain"));

  // An object returns to the pool that made it, whatever name its template carried.
  engine::GameObject* misnamed = pools_->Get("Effect/Misnamed");
  auto* despawn = misnamed->GetComponent<KoAutoDespawn>();
  EXPECT_EQ(despawn->poolName, "Effect/Misnamed");
  despawn->Release();
  EXPECT_EQ(pools_->GetPool("Effect/Misnamed")->countInactive(), 1);
  // Asking for this pool creates it empty without needing a template, so a count of 0 shows that
  // nothing was sent there.
  EXPECT_EQ(pools_->GetPool("Effect/Other")->countInactive(), 0);

  // A name with no template hands out none, every time.
  EXPECT_EQ(pools_->Get("Effect/Missing"), nullptr);
  // The repeat shows that a failed creation leaves nothing behind that would change the next
  // answer.
  EXPECT_EQ(pools_->Get("Effect/Missing"), nullptr);

  // Leaving the pool for good destroys the object instead of keeping it.
  engine::GameObject* leaving = pools_->Get("Effect/Puff");
  leaving->GetComponent<KoAutoDespawn>()->Dispose();
  EXPECT_TRUE(leaving->isDestroying());
  EXPECT_EQ(pools_->GetPool("Effect/Puff")->countInactive(), 0);
}

TEST_F(KoPoolManagerTest, TheShippedTemplatesArePooledEffects) {
  engine::Resources::SetRoot(PAWARENA_RESOURCES_DIR);
  // Templates cached from the temporary folder must not answer for the shipped ones.
  engine::Resources::ClearCache();
  for (const char* name :
       {"Effect/CFX4_Sparks_Explosion_B", "Effect/CFX3_Hit_SmokePuff", "Effect/CFX3_Hit_Light_C_Air"}) {
    engine::GameObject* effect = pools_->Get(name);
    ASSERT_NE(effect, nullptr) << name;
    ASSERT_NE(effect->GetComponent<engine::ParticleSystem>(), nullptr) << name;
    auto* despawn = effect->GetComponent<EffectAutoDispose>();
    ASSERT_NE(despawn, nullptr) << name;
    EXPECT_EQ(despawn->poolName, name);
    for (int i = 0; i < 200 && effect->activeSelf(); ++i) Frames(1);
    EXPECT_FALSE(effect->activeSelf()) << name << " never came back";
    // The object is alone in its pool, so getting another pointer would mean it had not been
    // returned.
    EXPECT_EQ(pools_->Get(name), effect) << name;
  }
  EXPECT_FALSE(log_->Contains("KoAutoDespawn is NULL"));
}

}  // namespace
}  // namespace content
