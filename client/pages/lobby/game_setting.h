#pragma once

#include <string>
#include <vector>

#include "client/net/network_bridge.h"
#include "client/ui/ui_base.h"

namespace lobby {

// The in-round menu ("game.game_setting"): back to the game, or give the game up. It owns the
// give-up answer, whichever menu asked: on success it raises common::kGameGivenUp and returns
// to the main page.
class GameSetting : public ui::UIBase {
 public:
  GameSetting() {
    uiPath = "UI/game_setting";
    uiType = ui::UIType::Normal;
  }

  engine::GameObject* bt_back = nullptr;
  engine::GameObject* bt_giveup = nullptr;

  std::vector<ui::WidgetBinding> Widgets() override;

  void InitEvent() override;
  void Init() override;
  // The data is ignored.
  void Refresh(const std::any& data) override;
  void RemoveEvent() override;

  void OnBackClick();
  void OnGiveUp();
  void OnGiveUpAnswer(int code, const net::MessagePtr& message);
};

}  // namespace lobby
