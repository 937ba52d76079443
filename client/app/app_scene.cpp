#include "client/app/app_scene.h"

#include <memory>

#include "client/app/app_init.h"
#include "client/app/client_settings.h"
#include "client/app/upload_log.h"
#include "client/content/content_components.h"
#include "client/session/antiaddiction_scene.h"
#include "client/ui/ui_components.h"
#include "engine/scene/scene_manager.h"
#include "engine/view/component_registry.h"

namespace app {

void AppScene::RegisterComponents() {
  // The UI root's view carries the UI's own components.
  ui::RegisterUIComponents();
  content::RegisterContentComponents();
  engine::ComponentRegistry::Register<UploadLog>("UploadLog");
  engine::ComponentRegistry::Register<AppInit>("AppInit");
  // The store settings hold the client token, which a scene file must not carry.
  engine::ComponentRegistry::Register<session::AntiaddictionScene>("AntiaddictionScene", [] {
    return std::make_unique<session::AntiaddictionScene>(StoreSettingsOf(ClientSettings::Current()));
  });
}

bool AppScene::Load() { return engine::SceneManager::LoadSceneNow(kUpdateIndex); }

}  // namespace app
