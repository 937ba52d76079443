/*
 * Builds a sub-view from uiPath; with no loader or no view, both pointers end up null.
 */
#include "client/ui/ui_item.h"

#include "client/ui/ui_services.h"

namespace ui {

void UIItem::Init(engine::GameObject* parent) {
  auto& instantiate = UIServices::Get().instantiate;
  gameObject = instantiate ? instantiate(uiPath, parent) : nullptr;
  rectTransform = gameObject ? &gameObject->transform() : nullptr;
}

}  // namespace ui
