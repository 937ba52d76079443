#include "client/app/boot_managers.h"

namespace app {

void BootManagers::InitTables() {}
void BootManagers::InitAudio() {}
void BootManagers::PlayMusic(const std::string&) {}

}  // namespace app
