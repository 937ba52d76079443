#pragma once

namespace engine {
class GameObject;
}

namespace app {

// The application scene: the UI root with its camera and layers, the pointer event system,
// the crash-report start-up and the boot.
struct AppScene {
  static engine::GameObject* BuildUIRoot();
  static void Load();
};

}  // namespace app
