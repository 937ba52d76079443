#pragma once

namespace app {

// The application scene, build index 1 ("Scenes/app"): the UI root with its camera and layers,
// the pointer event system, the crash-report start-up and the boot. The update scene at index 0
// ("Scenes/update") brings the content up to date and then loads it.
struct AppScene {
  static constexpr int kUpdateIndex = 0;
  static constexpr int kBuildIndex = 1;

  // The client's scene components, so scene files can name them.
  static void RegisterComponents();
  // Starts the game at the update scene; false (logged) when the build has none.
  static bool Load();
};

}  // namespace app
