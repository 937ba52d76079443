#pragma once

#include <string>

#include "engine/core/game_object.h"

namespace ui {

// Base of sub-views that are not pages.
class UIItem {
 public:
  virtual ~UIItem() = default;

  std::string uiPath;
  engine::GameObject* gameObject = nullptr;
  engine::RectTransform* rectTransform = nullptr;
  bool isActive = false;

  // Instantiates uiPath under `parent` through the loader.
  virtual void Init(engine::GameObject* parent);
  virtual void Refresh() {}
};

}  // namespace ui
