#pragma once

#include <string>
#include <vector>

#include "client/foundation/event_params.h"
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
  // The give-up was answered (the lobby's in-round menu owns the answer): the menu goes.
  void OnGameGivenUp(foundation::EventParams params);
};

}  // namespace battle
