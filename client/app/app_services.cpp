#include "client/app/app_services.h"

#include "client/app/boot_managers.h"
#include "client/ui/ui_services.h"
#include "engine/core/engine.h"

namespace app {

void InstallAppServices() {
  auto& services = ui::UIServices::Get();
  services.instantiate = &BootManagers::Instantiate;
  services.playEffect = &BootManagers::PlayEffect;
  services.quit = [] { engine::Engine::Quit(); };
}

}  // namespace app
