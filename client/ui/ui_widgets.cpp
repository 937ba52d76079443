/*
 * Small null-tolerant helpers over the engine's widgets. Each one looks up the component it needs
 * on the given object; a missing object or component makes a setter do nothing and a getter return
 * an empty string or 0.
 */
#include "client/ui/ui_widgets.h"

#include "engine/core/game_object.h"
#include "engine/core/rect_transform.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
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
  // Moves the view only when it hangs elsewhere; a null parent leaves it where it is and just
  // resets its layout.
  if (parent && view->parent() != parent) rect.SetParent(&parent->transform(), false);
  rect.SetAnchoredPosition(engine::Vector2::zero());
  rect.SetLocalScale(engine::Vector3::one());
  rect.SetAnchorMin({0, 0});
  rect.SetAnchorMax({1, 1});
  // Offsets are measured from the anchors, so with the anchors at the parent's corners zero
  // offsets make both rects coincide. Set them after the anchors.
  rect.SetOffsetMin({0, 0});
  rect.SetOffsetMax({0, 0});
}

int AddClickListener(engine::GameObject* button, std::function<void()> listener) {
  auto* widget = button ? button->GetComponent<engine::Button>() : nullptr;
  // 0 stands for "nothing added"; RemoveClickListener ignores it, so callers can hand the result
  // back unchecked.
  if (!widget) return 0;
  return static_cast<int>(widget->onClick().AddListener(std::move(listener)));
}

void RemoveClickListener(engine::GameObject* button, int id) {
  auto* widget = button ? button->GetComponent<engine::Button>() : nullptr;
  if (widget && id) widget->onClick().RemoveListener(static_cast<engine::ListenerList<>::Id>(id));
}

void SetLabel(engine::GameObject* go, const std::string& text) {
  if (auto* label = LabelOf(go)) label->SetText(text);
}

std::string GetLabel(const engine::GameObject* go) {
  auto* label = LabelOf(go);
  return label ? label->text() : std::string();
}

void SetSliderValue(engine::GameObject* slider, float value) {
  if (auto* widget = slider ? slider->GetComponent<engine::Slider>() : nullptr) widget->SetValue(value);
}

float GetSliderValue(const engine::GameObject* slider) {
  auto* widget = slider ? slider->GetComponent<engine::Slider>() : nullptr;
  return widget ? widget->value() : 0;
}

}  // namespace ui
