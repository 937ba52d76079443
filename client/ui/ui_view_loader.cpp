/*
 * Turns a stored view into live objects under a parent. The asset is loaded and instantiated
 * first, and the finished tree is then walked from its root so that buttons at any depth get press
 * feedback.
 */
#include "client/ui/ui_view_loader.h"

#include "client/ui/ui_components.h"
#include "engine/core/game_object.h"
#include "engine/resources/resources.h"
#include "engine/tween/press_scale.h"
#include "engine/ui/button.h"
#include "engine/view/instantiate.h"
#include "engine/view/view_asset.h"

namespace ui {
namespace {

// Every button of a page dips while pressed; a view may set its own PressScale.
void AddPressFeedback(engine::GameObject& object) {
  if (object.GetComponent<engine::Button>() && !object.GetComponent<engine::tween::PressScale>()) {
    object.AddComponent<engine::tween::PressScale>();
  }
  for (int i = 0; i < object.childCount(); ++i) AddPressFeedback(*object.GetChild(i));
}

}  // namespace

engine::GameObject* InstantiateView(const std::string& path, engine::GameObject* parent) {
  // Comes before the load so that the UI component types are known when the view is read.
  RegisterUIComponents();
  auto view = engine::Resources::Load<engine::ViewAsset>(path);
  if (!view) return nullptr;
  engine::GameObject* go = engine::Instantiate(*view, parent);
  if (!go) return nullptr;
  go->SetName(view->root().name);
  AddPressFeedback(*go);
  return go;
}

}  // namespace ui
