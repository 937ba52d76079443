#include "client/app/app_services.h"

#include "client/app/boot_managers.h"
#include "client/ui/ui_components.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_services.h"
#include "engine/core/engine.h"
#include "engine/driver/script_driver.h"

namespace app {

void InstallAppServices() {
  auto& services = ui::UIServices::Get();
  services.instantiate = &BootManagers::Instantiate;
  services.playEffect = &BootManagers::PlayEffect;
  ui::RegisterUIComponents();
  services.quit = [] { engine::Engine::Quit(); };
  // Script paths "KEY:PATH" name a page's view.
  engine::ScriptDriver::SetPageResolver([](std::string_view key) -> engine::GameObject* {
    if (!ui::UIManager::HasInstance()) return nullptr;
    ui::UIBase* page = ui::UIManager::Instance()->Find(std::string(key));
    return page ? page->gameObject : nullptr;
  });
  // No control opens some pages (the cosmetics shops); a script can, by key.
  engine::ScriptDriver::SetPageOpener([](std::string_view key) {
    if (!ui::UIManager::HasInstance() || !ui::UIManager::Instance()->Find(std::string(key))) return false;
    return ui::UIManager::Instance()->OpenPageBase(std::string(key), {}, {}) != nullptr;
  });
}

}  // namespace app
