#pragma once

namespace app {

// The application scene, build index 0 ("Scenes/app"): the UI root with its camera and layers,
// the pointer event system, the crash-report start-up and the boot.
struct AppScene {
  static constexpr int kBuildIndex = 0;

  // The client's scene components, so scene files can name them.
  static void RegisterComponents();
  // False (logged) when the build has no application scene.
  static bool Load();
};

}  // namespace app
