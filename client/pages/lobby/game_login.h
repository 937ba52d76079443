#pragma once

#include "client/foundation/event_params.h"
#include "client/net/network_bridge.h"
#include "client/ui/ui_base.h"

namespace lobby {

// The login page ("game.game_login"): creating its view starts the login chain; the server's
// S2C_ENTER_GAME leads on to the loading screen and the main page.
class GameLogin : public ui::UIBase {
 public:
  GameLogin() {
    uiPath = "UI/game_login";
    uiType = ui::UIType::Normal;
  }
  ~GameLogin() override;

  engine::GameObject* svr_content = nullptr;
  engine::GameObject* svr_item = nullptr;
  engine::GameObject* input_user = nullptr;
  engine::GameObject* input_pwd = nullptr;
  engine::GameObject* btn_login = nullptr;
  engine::GameObject* btn_reg = nullptr;
  engine::GameObject* btn_goto_reg = nullptr;
  engine::GameObject* btn_goto_login = nullptr;
  engine::GameObject* tg_agree = nullptr;
  engine::GameObject* btn_agree = nullptr;
  engine::GameObject* txt_version = nullptr;
  engine::GameObject* img_login = nullptr;
  bool isReg = false;

  std::vector<ui::WidgetBinding> Widgets() override;

  void InitEvent() override;
  void Init() override;
  void OnShow() override;
  void RemoveEvent() override;

  void OnLogin();
  void OnGo2Login() { isReg = false; }
  void OnGo2Register() { isReg = true; }

  void OnLoginAnswer(int code, const net::MessagePtr& message);
  void OnEnterGame(int code, const net::MessagePtr& message);
  // The login went unanswered: the alert offers another attempt.
  void OnLoginTimeout(foundation::EventParams params);
};

}  // namespace lobby
