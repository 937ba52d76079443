/*
 * Joins a probe during static initialisation and checks that a shutdown runs it once, after both
 * scene and persistent objects are gone.
 */
#include "engine/core/reset_registry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace engine {
namespace {

int resets = 0;
std::size_t objectsLeftAtReset = 0;
void Probe() {
  ++resets;
  objectsLeftAtReset = Engine::sceneRoots().size() + Engine::persistentRoots().size();
}
const ResetOnShutdown joined{"test.ResetProbe", &Probe};

TEST(ResetRegistryTest, ShutdownResetsEveryHolderOnceTheObjectsAreGone) {
  // Compared as a difference, since earlier shutdowns in the same process have already raised the
  // counter.
  const int before = resets;
  GameObject::Create("scene object");
  GameObject::Create("kept")->DontDestroyOnLoad();
  Engine::Shutdown();
  EXPECT_EQ(resets, before + 1);
  EXPECT_EQ(objectsLeftAtReset, 0u);
  const auto names = ResetRegistry::Names();
  EXPECT_NE(std::find(names.begin(), names.end(), "test.ResetProbe"), names.end());
}

}  // namespace
}  // namespace engine
