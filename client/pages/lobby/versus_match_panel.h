#pragma once

#include <string>
#include <vector>

#include "client/net/network_bridge.h"
#include "client/ui/ui_base.h"

namespace ui {
class CountDownTime;
}

namespace lobby {

// A stand-alone match progress page ("ui.versus_match_panel"); the lobby shows progress on the
// main page's own panel, so nothing opens this one.
class VersusMatchPanel : public ui::UIBase {
 public:
  VersusMatchPanel() {
    uiPath = "UI/versus_match_panel";
    uiType = ui::UIType::Normal;
    uiMode = ui::UIMode::HideOther;
  }

  engine::GameObject* txt_matchCountDown = nullptr;
  engine::GameObject* txt_currentPlayerDes = nullptr;
  engine::GameObject* txt_currentPlayer = nullptr;
  ui::CountDownTime* cdt = nullptr;

  std::vector<ui::WidgetBinding> Widgets() override;

  void Init() override;
  // Data: a MatchUpdate.
  void Refresh(const std::any& data) override;
  void OnHide() override;

  void OnClose2();
  // Left unregistered, as the main page logs the same.
  void S2C_ENTER_CHESS(int code, const net::MessagePtr& message);
};

}  // namespace lobby
