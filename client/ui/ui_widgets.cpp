#include "client/ui/ui_widgets.h"

#include "engine/core/game_object.h"
#include "engine/core/rect_transform.h"

namespace ui {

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

}  // namespace ui
