#pragma once

#include <string>

namespace engine {
class GameObject;
}

namespace app {

// The managers of other subsystems that the boot starts and the UI calls.
struct BootManagers {
  static void InitTables();
  static void InitAudio();
  static void PlayMusic(const std::string& clip);
  static void PlayEffect(const std::string& clip);
  static engine::GameObject* Instantiate(const std::string& path, engine::GameObject* parent);
};

}  // namespace app
