#include "client/app/app_scene.h"

#include "client/app/app_init.h"
#include "client/app/upload_log.h"
#include "engine/core/game_object.h"
#include "client/ui/ui_view_loader.h"
#include "engine/core/log.h"
#include "engine/input/event_system.h"

namespace app {
engine::GameObject* AppScene::BuildUIRoot() {
  auto* root = ui::InstantiateView("UI/ui_root", nullptr);
  if (!root) engine::Log::Error("the UI root view UI/ui_root is missing");
  return root;
}

void AppScene::Load() {
  BuildUIRoot();
  // Pointer input reaches the pages only through the current event system.
  if (!engine::EventSystem::current()) {
    auto* events = engine::GameObject::Create("EventSystem");
    events->AddComponent<engine::EventSystem>();
    events->DontDestroyOnLoad();
  }
  auto* boot = engine::GameObject::Create("AppScene");
  boot->AddComponent<UploadLog>();
  boot->AddComponent<AppInit>();
}

}  // namespace app
