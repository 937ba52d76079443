#pragma once

#include <string>
#include <vector>

#include "client/net/network_bridge.h"
#include "client/ui/ui_base.h"

namespace battle {

// The battle menu ("game.battle_setting"): leave the replay, or give the game up.
class BattleSetting : public ui::UIBase {
 public:
  BattleSetting() {
    uiPath = "UI/battle_setting";
    uiType = ui::UIType::Normal;
  }

  engine::GameObject* bt_back = nullptr;
  engine::GameObject* bt_giveup = nullptr;

  std::vector<ui::WidgetBinding> Widgets() override;

  void Init() override;
  void InitEvent() override;
  void RemoveEvent() override;

  void OnBackClick();
  void OnGiveUp();
  // The answer to the give-up request, whichever menu sent it.
  void C2S_CHESS_GIVEUP(int code, const net::MessagePtr& message);
};

}  // namespace battle
