#include "client/ui/ui_widgets.h"

#include "engine/core/game_object.h"

namespace ui {

void FillParent(engine::GameObject* view, engine::GameObject* parent) {
  if (view && parent && view->parent() != parent) view->SetParent(parent);
}

int AddClickListener(engine::GameObject*, std::function<void()>) { return 0; }
void RemoveClickListener(engine::GameObject*, int) {}

}  // namespace ui
