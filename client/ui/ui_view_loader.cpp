#include "client/ui/ui_view_loader.h"

#include "client/ui/ui_components.h"
#include "engine/core/game_object.h"
#include "engine/resources/resources.h"
#include "engine/view/instantiate.h"
#include "engine/view/view_asset.h"

namespace ui {

engine::GameObject* InstantiateView(const std::string& path, engine::GameObject* parent) {
  RegisterUIComponents();
  auto view = engine::Resources::Load<engine::ViewAsset>(path);
  if (!view) return nullptr;
  engine::GameObject* go = engine::Instantiate(*view, parent);
  if (go) go->SetName(view->root().name);
  return go;
}

}  // namespace ui
