#include "client/ui/ui_widgets.h"

#include "engine/core/game_object.h"
#include "engine/core/rect_transform.h"
#include "engine/ui/text.h"

namespace ui {
namespace {

engine::Text* LabelOf(const engine::GameObject* go) {
  if (!go) return nullptr;
  if (auto* text = go->GetComponent<engine::Text>()) return text;
  return go->GetComponentInChildren<engine::Text>(true);
}

}  // namespace

void FillParent(engine::GameObject* view, engine::GameObject* parent) {
  if (!view) return;
  auto& rect = view->transform();
  if (parent && view->parent() != parent) rect.SetParent(&parent->transform(), false);
  rect.SetAnchoredPosition(engine::Vector2::zero());
  rect.SetLocalScale(engine::Vector3::one());
  rect.SetAnchorMin({0, 0});
  rect.SetAnchorMax({1, 1});
  rect.SetOffsetMin({0, 0});
  rect.SetOffsetMax({0, 0});
}

int AddClickListener(engine::GameObject*, std::function<void()>) { return 0; }
void RemoveClickListener(engine::GameObject*, int) {}

void SetLabel(engine::GameObject* go, const std::string& text) {
  if (auto* label = LabelOf(go)) label->SetText(text);
}

std::string GetLabel(const engine::GameObject* go) {
  auto* label = LabelOf(go);
  return label ? label->text() : std::string();
}

void SetSliderValue(engine::GameObject*, float) {}
float GetSliderValue(const engine::GameObject*) { return 0; }

}  // namespace ui
