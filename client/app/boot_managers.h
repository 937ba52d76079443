#pragma once

#include <string>

namespace app {

// The managers of other subsystems that the boot starts.
struct BootManagers {
  static void InitTables();
  static void InitAudio();
  static void PlayMusic(const std::string& clip);
};

}  // namespace app
