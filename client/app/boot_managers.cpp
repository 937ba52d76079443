#include "client/app/boot_managers.h"

#include "client/ui/ui_view_loader.h"

namespace app {

void BootManagers::InitTables() {}
void BootManagers::InitAudio() {}
void BootManagers::PlayMusic(const std::string&) {}
void BootManagers::PlayEffect(const std::string&) {}

engine::GameObject* BootManagers::Instantiate(const std::string& path, engine::GameObject* parent) {
  return ui::InstantiateView(path, parent);
}

}  // namespace app
