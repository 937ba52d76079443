#pragma once

#include <functional>

#include "engine/core/component.h"

namespace ui {

// Runs its action when its object is destroyed.
class UIOnDestroy : public engine::Component {
 public:
  std::function<void()> destroyAction;

 protected:
  void OnDestroy() override {
    if (auto action = std::move(destroyAction)) action();
  }
};

}  // namespace ui
