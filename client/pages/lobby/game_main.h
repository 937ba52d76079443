#pragma once

#include <optional>
#include <string>
#include <vector>

#include "client/net/network_bridge.h"
#include "client/pages/lobby/page_type.h"
#include "client/ui/ui_base.h"
#include "wire/Player.pb.h"

namespace ui {
class CountDownTime;
}

namespace lobby {

// The lobby ("game.game_main"): the mode selection, and the match panel while the server
// gathers a match; the shop and hat buttons open the cosmetics pages, the menu the settings.
class GameMain : public ui::UIBase {
 public:
  GameMain() {
    uiPath = "UI/game_main";
    uiType = ui::UIType::Normal;
    uiMode = ui::UIMode::HideOther;
  }

  engine::GameObject* btn_arena = nullptr;
  engine::GameObject* btn_versus = nullptr;
  engine::GameObject* btn_menu = nullptr;
  engine::GameObject* btn_shop = nullptr;
  engine::GameObject* btn_hat = nullptr;
  engine::GameObject* btn_more = nullptr;
  engine::GameObject* btn_back = nullptr;
  // The player's points balance (the session's Skins record), kept current.
  engine::GameObject* txt_points = nullptr;
  engine::GameObject* txt_matchCountDown = nullptr;
  engine::GameObject* txt_currentPlayerDes = nullptr;
  engine::GameObject* txt_currentPlayer = nullptr;
  ui::CountDownTime* cdt = nullptr;
  engine::GameObject* selectModeRoot = nullptr;
  engine::GameObject* matchModeRoot = nullptr;
  PageType pageType = PageType::gamemain;
  std::optional<::MatchUpdate> MatchUpdateData;

  std::vector<ui::WidgetBinding> Widgets() override;

  void InitEvent() override;
  void Init() override;
  void Refresh(const std::any& data) override;
  void OnShow() override;
  void OnHide() override;
  void RemoveEvent() override;

  void OnArena();
  void OnBtnVersus();
  void OnShop();
  void OnHat();
  void OnMenu();
  void OnClose2();

  void OnNewGame(int code, const net::MessagePtr& message);
  void OnEnterChess(int code, const net::MessagePtr& message);
  void OnMatchUpdate(int code, const net::MessagePtr& message);
  void OnSkins(int code, const net::MessagePtr& message);
  // A refused match request: its mask is closed elsewhere, so no later update may close one.
  void OnErrorCode(int code, const net::MessagePtr& message);

 private:
  void ShowPoints();
  // The arena's request holds the wait mask until the server's first match update.
  bool awaitingMatchAnswer_ = false;
};

}  // namespace lobby
