/*
 * Checks scene loading against small JSON scenes written to a temporary folder. The fixture points
 * Resources at that folder and loads the build list, whose entries the tests then address by
 * index, path or file name. Deferred loads need Engine::RunFrame before their effect shows, and
 * the tests judge the outcome by the active scene and by which root objects can be found.
 */
#include "engine/scene/scene_manager.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/resources/resources.h"
#include "engine/testing/temp_dir.h"
#include "engine/ui/text.h"

namespace engine {
namespace {

class SceneManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::SetFixedStep(0.02f);
    // The list order gives the build indices: update is 0, main 1 and gone 2. No file is written
    // for gone, so it has an index but cannot be loaded.
    dir_.Write("Scenes/build.json", R"({"scenes": ["Scenes/update", "Scenes/main", "Scenes/gone"]})");
    dir_.Write("Scenes/update.json", R"({"name": "update", "roots": [{"name": "Updater"}]})");
    dir_.Write("Scenes/main.json", R"({"name": "main", "roots": [
        {"view": "UI/ui_root"},
        {"name": "Boot", "components": [{"type": "Text", "text": "boot"}]}]})");
    dir_.Write("UI/ui_root.json", R"({"name": "UIRoot", "children": [{"name": "Camera"}]})");
    Resources::SetRoot(dir_.path());
    ASSERT_TRUE(SceneManager::LoadBuildSettings());
  }
  testing::TempDir dir_;
};

TEST_F(SceneManagerTest, LoadReplacesTheSceneAfterTheFrameAndKeepsSurvivors) {
  ASSERT_TRUE(SceneManager::LoadSceneNow(0));
  EXPECT_EQ(SceneManager::activeScene().name, "update");
  ASSERT_TRUE(GameObject::FindRoot("Updater"));
  auto* keeper = GameObject::Create("Loom");
  keeper->DontDestroyOnLoad();
  int loaded = 0;
  // Adds up indices instead of counting calls: a total of 1 means one call for scene 1, while a
  // second such call would make it 2.
  SceneManager::AddSceneLoadedListener([&](const SceneManager::Scene& s) { loaded += s.buildIndex; });

  auto op = SceneManager::LoadSceneAsync(1);
  EXPECT_TRUE(GameObject::FindRoot("Updater")) << "the current scene stays until the frame ends";
  EXPECT_FALSE(op->isDone());
  Engine::RunFrame();
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(SceneManager::activeScene().buildIndex, 1);
  EXPECT_EQ(GameObject::FindRoot("Updater"), nullptr);
  EXPECT_EQ(GameObject::FindRoot("Loom"), keeper);
  ASSERT_TRUE(GameObject::FindRoot("UIRoot"));
  EXPECT_TRUE(GameObject::FindRoot("UIRoot")->Find("Camera"));
  EXPECT_EQ(GameObject::FindRoot("Boot")->GetComponent<Text>()->text(), "boot");
}

TEST_F(SceneManagerTest, MissingOrUnknownScenesLeaveTheCurrentOne) {
  ASSERT_TRUE(SceneManager::LoadSceneNow(0));
  EXPECT_FALSE(SceneManager::LoadSceneNow(2));  // listed, but no file
  EXPECT_FALSE(SceneManager::LoadSceneNow(7));
  SceneManager::LoadScene(-1);
  Engine::RunFrame();
  EXPECT_EQ(SceneManager::activeScene().name, "update");
  EXPECT_TRUE(GameObject::FindRoot("Updater"));
}

TEST_F(SceneManagerTest, BuildIndexByPathOrFileName) {
  struct Case {
    const char* name;
    int index;
  };
  // A whole listed path or its bare file name matches, but no fragment does: "mai" is a mere
  // prefix, "Scenes" a folder, and "Other/main" has the right file name under the wrong folder.
  const Case cases[] = {{"Scenes/update", 0}, {"main", 1}, {"gone", 2}, {"Scenes/main", 1},
                        {"Scenes", -1},       {"mai", -1}, {"", -1},    {"Other/main", -1}};
  for (const auto& c : cases) EXPECT_EQ(SceneManager::BuildIndexOf(c.name), c.index) << c.name;
}

}  // namespace
}  // namespace engine
