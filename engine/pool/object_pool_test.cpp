/*
 * Checks the pool's bookkeeping and the order in which it calls its four actions, mostly with real
 * scene objects and once with plain integers. The fixture's actions count creations, takes and
 * destructions, and the tests compare those counts with the pool's own.
 */
#include "engine/pool/object_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/memory_log_sink.h"

namespace engine {
namespace {

// A pool of scene objects wired the way effect pools are: activate on take, deactivate on return.
class ObjectPoolTest : public ::testing::Test {
 protected:

  // The actions capture the fixture, so a pool built from them must not outlive the test. Names
  // follow the creation count: fx1, fx2 and so on.
  ObjectPool<GameObject*>::Actions Actions() {
    return {
        [this] { return GameObject::Create("fx" + std::to_string(++created)); },
        [this](GameObject* o) { o->SetActive(true), ++taken; },
        [](GameObject* o) { o->SetActive(false); },
        [this](GameObject* o) { GameObject::Destroy(o), ++destroyed; },
    };
  }

  int created = 0;
  int taken = 0;
  int destroyed = 0;
};

TEST_F(ObjectPoolTest, KeepsAtMostMaxSizeAndDestroysTheRest) {
  ObjectPool<GameObject*> pool(Actions(), {.collectionCheck = true, .initialCapacity = 10, .maxSize = 10});
  std::vector<GameObject*> out;
  for (int i = 0; i < 12; ++i) out.push_back(pool.Get());
  EXPECT_EQ(created, 12);
  EXPECT_EQ(pool.countActive(), 12);
  // The first ten returns fill the pool. The last two are accepted as well, but are deactivated
  // and then destroyed, which takes countAll from 12 to 10.
  for (auto* o : out) EXPECT_TRUE(pool.Release(o));
  EXPECT_EQ(pool.countInactive(), 10);
  EXPECT_EQ(pool.countAll(), 10);
  EXPECT_EQ(destroyed, 2);
  // The scene is counted after a frame has run, by which time the two destroyed objects have left
  // it.
  Engine::RunFrame();
  EXPECT_EQ(Engine::sceneRoots().size(), 10u);
  for (auto& root : Engine::sceneRoots()) EXPECT_FALSE(root->activeSelf());
}

TEST_F(ObjectPoolTest, HandsOutTheMostRecentlyReturnedFirstAndActivatesIt) {
  ObjectPool<GameObject*> pool(Actions());
  GameObject* a = pool.Get();
  GameObject* b = pool.Get();
  pool.Release(a);
  pool.Release(b);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(pool.Get(), b);
  EXPECT_TRUE(b->activeSelf());
  EXPECT_EQ(pool.Get(), a);
  // Both returned objects are out again, so the pool is empty and makes a third; the takes come to
  // 2 + 2 + 1 = 5.
  EXPECT_EQ(pool.Get()->name(), "fx3");
  EXPECT_EQ(taken, 5);
}

TEST_F(ObjectPoolTest, CollectionCheckRefusesASecondReturn) {
  auto sink = std::make_shared<MemoryLogSink>();
  Log::AddSink(sink);
  for (bool check : {true, false}) {
    ObjectPool<GameObject*> pool(Actions(), {.collectionCheck = check});
    GameObject* a = pool.Get();
    EXPECT_TRUE(pool.Release(a));
    EXPECT_EQ(pool.Release(a), !check);
    // Without the check the same pointer is stored twice, so two later Gets would hand out one
    // object.
    EXPECT_EQ(pool.countInactive(), check ? 1 : 2);
  }
  // One error over both rounds, since the unchecked pool accepts the second return silently.
  EXPECT_EQ(sink->Count("returned to its pool twice"), 1);
  Log::RemoveSink(sink);
}

TEST_F(ObjectPoolTest, NothingMadeIsHandedOutUncountedAndClearDestroysTheWaiting) {
  int takes = 0;
  ObjectPool<GameObject*> broken(
      {[] { return static_cast<GameObject*>(nullptr); }, [&](GameObject*) { ++takes; }, {}, {}});
  EXPECT_EQ(broken.Get(), nullptr);
  EXPECT_FALSE(broken.Release(nullptr));
  EXPECT_EQ(takes, 0);
  EXPECT_EQ(broken.countAll(), 0);

  ObjectPool<GameObject*> pool(Actions());
  GameObject* kept = pool.Get();
  // The first object is still out, so this makes a second and returns it at once; Clear then
  // destroys that one and the total drops from 2 to 1.
  pool.Release(pool.Get());
  pool.Clear();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(pool.countAll(), 1);
  EXPECT_EQ(pool.countActive(), 1);
  EXPECT_TRUE(kept->activeSelf());
}

TEST(ObjectPoolValueTest, WorksForPlainValues) {
  int next = 0;
  std::vector<int> destroyed;
  // An int cannot be compared with nullptr, so no value counts as null. With room for one, 1 is
  // kept and 2 is destroyed; the empty take and return actions are skipped.
  ObjectPool<int> pool({[&] { return ++next; }, {}, {}, [&](int v) { destroyed.push_back(v); }}, {.maxSize = 1});
  int a = pool.Get(), b = pool.Get();
  pool.Release(a);
  pool.Release(b);
  EXPECT_EQ(destroyed, std::vector<int>{b});
  EXPECT_EQ(pool.Get(), a);
}

}  // namespace
}  // namespace engine
