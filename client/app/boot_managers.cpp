/*
 * Gives the boot's manager calls empty bodies: they return at once, and Instantiate yields null
 * for every path.
 */
#include "client/app/boot_managers.h"

#include "engine/core/log.h"

namespace app {

void BootManagers::InitTables() {}
void BootManagers::InitAudio() {}
void BootManagers::PlayMusic(const std::string&) {}
void BootManagers::PlayEffect(const std::string&) {}

engine::GameObject* BootManagers::Instantiate(const std::string&, engine::GameObject*) { return nullptr; }

}  // namespace app
