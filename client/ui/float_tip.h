#pragma once

#include <string>

#include "client/ui/ui_component.h"

namespace engine {
class Text;
}

namespace ui {

// The toast: shows its text, rises 50 units over its life, fading over the last part of it, and
// then destroys its view.
class FloatTip : public UIComponent {
 public:
  static constexpr float kRise = 50;
  static constexpr float kFadeShare = 0.35f;

  float liveTime = 0;
  // The text widget, wired in the view (the first text below the toast when not).
  engine::Text* txt_label = nullptr;

  void Init(float delay, const std::string& tip);
  void Fields(engine::FieldVisitor& v) override;

 protected:
  void Update() override;
};

}  // namespace ui
