#include "client/app/app_scene.h"

#include "client/app/app_init.h"
#include "client/app/upload_log.h"
#include "engine/core/game_object.h"
#include "engine/core/rect_transform.h"
#include "engine/input/event_system.h"
#include "engine/ui/canvas.h"

namespace app {
namespace {

void Stretch(engine::GameObject* go) {
  auto& rect = go->transform();
  rect.SetAnchorMin({0, 0});
  rect.SetAnchorMax({1, 1});
  rect.SetOffsetMin({0, 0});
  rect.SetOffsetMax({0, 0});
}

}  // namespace

engine::GameObject* AppScene::BuildUIRoot() {
  auto* root = engine::GameObject::Create("UIMain");
  engine::GameObject::Create("Camera", root);
  auto* canvas = engine::GameObject::Create("Canvas", root);
  canvas->AddComponent<engine::Canvas>();
  for (const char* layer : {"Fixed", "Normal", "Pop", "Fore"}) Stretch(engine::GameObject::Create(layer, canvas));
  engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  return root;
}

void AppScene::Load() {
  BuildUIRoot();
  auto* boot = engine::GameObject::Create("AppScene");
  boot->AddComponent<UploadLog>();
  boot->AddComponent<AppInit>();
}

}  // namespace app
