/*
 * Checks that the singleton is created once, survives the destruction of scene roots and is
 * cleared on shutdown, using a small manager that counts its destructions. Both tests end with a
 * shutdown, which destroys the instance so that the next one starts without it.
 */
#include "client/foundation/mono_singleton.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/core/engine.h"

namespace foundation {
namespace {

class SampleManager : public MonoSingleton<SampleManager> {
 public:
  static constexpr const char* kTypeName = "SampleManager";
  static inline int destroyed = 0;

 protected:
  void OnDestroy() override {
    // The base hook resets the stored instance; without this call HasInstance would stay true
    // after the object is gone.
    MonoSingleton::OnDestroy();
    ++destroyed;
  }
};

TEST(MonoSingletonTest, CreatedOnceOnANamedPersistentObjectAndClearedOnDestroy) {
  // The counter is static and keeps growing across tests, so the check uses the difference.
  const int destroyedBefore = SampleManager::destroyed;
  SampleManager* first = SampleManager::Instance();
  EXPECT_EQ(SampleManager::Instance(), first);
  auto* object = engine::GameObject::FindRoot("(singleton)SampleManager");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetComponent<SampleManager>(), first);
  EXPECT_TRUE(object->isPersistent());

  engine::Engine::DestroySceneRoots();  // a scene load keeps it
  EXPECT_TRUE(SampleManager::HasInstance());

  engine::Engine::Shutdown();  // quit destroys it and the hook clears the instance
  EXPECT_EQ(SampleManager::destroyed, destroyedBefore + 1);
  EXPECT_FALSE(SampleManager::HasInstance());
}

TEST(MonoSingletonTest, ConcurrentFirstUseCreatesOne) {
  std::vector<SampleManager*> seen(8);
  std::vector<std::thread> threads;
  // The vector already has its 8 elements and each thread writes its own, so no lock is needed.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = SampleManager::Instance(); });
  for (auto& t : threads) t.join();
  for (auto* s : seen) EXPECT_EQ(s, seen[0]);
  // Equal pointers would not reveal a spare object made by a losing thread; the root count does.
  EXPECT_EQ(engine::Engine::persistentRoots().size(), 1u);
  engine::Engine::Shutdown();
}

}  // namespace
}  // namespace foundation
