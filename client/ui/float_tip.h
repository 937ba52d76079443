#pragma once

#include <string>

#include "client/ui/ui_component.h"

namespace engine {
class GameObject;
}

namespace ui {

// The toast: shows its text, rises 50 units over its life and then destroys its view.
class FloatTip : public UIComponent {
 public:
  static constexpr const char* kTypeName = "FloatTip";

  float liveTime = 0;
  // The text widget, wired in the view.
  engine::GameObject* txt_label = nullptr;

  void Init(float delay, const std::string& tip);

 protected:
  void Update() override;
};

}  // namespace ui
