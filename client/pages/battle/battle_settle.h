#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/foundation/event_params.h"
#include "client/net/network_bridge.h"
#include "client/ui/ui_base.h"

namespace battle {

// The settlement ("game.battle_settle"): the outcome of the battle just shown, the wins and
// health as two rows of ten icons (the health as the server sends it with the record), and the
// way on to the game-over screen once the game is over.
class BattleSettle : public ui::UIBase {
 public:
  BattleSettle() {
    uiPath = "UI/battle_settle";
    uiType = ui::UIType::Normal;
  }

  static constexpr int kIcons = 10;
  static constexpr float kPopInterval = 0.06f;
  static constexpr float kPopDuration = 0.3f;
  static constexpr float kHintPulse = 0.8f;
  static constexpr float kHintLowAlpha = 0.6f;

  engine::GameObject* block_star = nullptr;
  engine::GameObject* block_health = nullptr;
  engine::GameObject* img_ret_win = nullptr;
  engine::GameObject* img_ret_fail = nullptr;
  engine::GameObject* img_ret_draw = nullptr;
  engine::GameObject* img_face = nullptr;
  engine::GameObject* hint = nullptr;
  bool isSend = false;
  bool isCloseRoom = false;

  std::vector<ui::WidgetBinding> Widgets() override;

  void Init() override;
  void InitEvent() override;
  // The data is ignored.
  void Refresh(const std::any& data) override;
  void OnShow() override;
  void OnHide() override;
  void RemoveEvent() override;

  void OnClick();

  void S2C_CHESS_STARTTURN(int code, const net::MessagePtr& message);
  void S2C_CHESS_ENDOFBATTLE(int code, const net::MessagePtr& message);
  void S2C_CHESS_END(int code, const net::MessagePtr& message);
  void OnGameGivenUp(foundation::EventParams params);

 private:
  void HideBanners();
  engine::GameObject* Icon(engine::GameObject* row, int k) const;

  int popGroup_ = 0;
};

}  // namespace battle
