#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources/async_operation.h"

namespace engine {

// The scene files of the build, by build index. A scene file (JSON, in the resource store) names
// the scene and its root objects, each either an object in the view format or a view to build:
//   {"name": "main", "roots": [{"view": "UI/ui_root"}, {"name": "Boot", "components": [{"type": "Boot"}]}]}
// Loading a scene destroys the roots of the current one (objects marked to survive stay) and
// builds the new roots. A load asked for during a frame takes effect after that frame.
class SceneManager {
 public:
  struct Scene {
    std::string name;
    int buildIndex = -1;
  };

  // The store paths of the scene files in build order ("Scenes/update", "Scenes/main").
  static void SetBuildScenes(std::vector<std::string> paths);
  // Reads the build list from a store text asset {"scenes": [...]}; false when absent or broken.
  static bool LoadBuildSettings(const std::string& path = "Scenes/build");
  static int sceneCountInBuildSettings();
  // The build index of a scene by its store path ("Scenes/main") or its file name ("main");
  // -1 when the build has none.
  static int BuildIndexOf(std::string_view pathOrName);

  static Scene activeScene();

  // Loads at the end of the current frame. An index outside the build list is logged and ignored.
  static void LoadScene(int buildIndex);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  // Loads at once (start-up, before the first frame); false when the scene is missing.
  static bool LoadSceneNow(int buildIndex);

  // Told after every load with the new scene.
  static void AddSceneLoadedListener(std::function<void(const Scene&)> listener);
  static void Reset();
};

}  // namespace engine
