#pragma once

#include "client/ui/ui_base.h"
#include "engine/tween/tween.h"

namespace ui {

// The loading screen ("ui.game_loading"): a bar that fills in 2 s, then the screen closes.
class GameLoading : public UIBase {
 public:
  static constexpr float kFillSeconds = 2;

  GameLoading() {
    uiPath = "UI/game_loading";
    uiType = UIType::Pop;
  }

  engine::GameObject* slider = nullptr;

  std::vector<WidgetBinding> Widgets() override { return {{"Slider", &slider}}; }
  void Init() override;
  void OnShow() override;
  void OnHide() override;

 private:
  engine::tween::Tween fill_;
};

}  // namespace ui
