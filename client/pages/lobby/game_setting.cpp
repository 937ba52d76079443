/*
 * Lets the player leave the in-round menu or give up the round after confirming. A tap on give-up
 * only opens an alert; its yes button raises the wait mask and sends the request. The answer comes
 * back under the request's own protocol id, lowers the mask and, if it was accepted, closes the
 * round's page and this menu.
 */
#include "client/pages/lobby/game_setting.h"

#include "client/net/protocol.h"
#include "client/ui/msg_alert.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_widgets.h"
#include "client/ui/zo_trigger.h"
#include "engine/ui/button.h"

namespace lobby {

std::vector<ui::WidgetBinding> GameSetting::Widgets() { return {{"_bt_back", &bt_back}, {"_bt_giveup", &bt_giveup}}; }

void GameSetting::InitEvent() { AddMsgHandler(net::Protocol::C2S_CHESS_GIVEUP, &GameSetting::OnGiveUpAnswer); }

void GameSetting::Init() {
  ui::AddClickListener(bt_back, [this] { OnBackClick(); });
  ui::AddClickListener(bt_giveup, [this] { OnGiveUp(); });
}

void GameSetting::Refresh(const std::any&) {
  // The click handler sits on the page's own object, so a click beside the two buttons closes the
  // menu as well.
  ui::ZoTrigger::Click(gameObject, [](engine::PointerEventData&) {
    ui::UIManager::Instance()->ClosePage(ui::UIPanleName::game_setting);
  });
}

void GameSetting::RemoveEvent() {
  // A button that was not bound is still null and is skipped.
  for (auto* button : {bt_back, bt_giveup}) {
    if (!button) continue;
    if (auto* b = button->GetComponent<engine::Button>()) b->onClick().RemoveAllListeners();
  }
}

void GameSetting::OnBackClick() { ui::UIManager::Instance()->ClosePage(ui::UIPanleName::game_setting); }

void GameSetting::OnGiveUp() {
  ui::MsgAlert alert;
  alert.msgType = ui::AlertMsgType::TitleYes;
  alert.msg = "放弃会清除当前回合数据，确定要放弃吗";
  alert.msgYES = "确定";
  alert.msgNO = "取消";
  alert.callYES = [] {
    auto* manager = ui::UIManager::Instance();
    // The mask goes up before the request leaves; OnGiveUpAnswer takes it down.
    manager->OpenWaitPage();
    manager->CloseAlert();
    net::NetworkBridge::Send(net::Protocol::C2S_CHESS_GIVEUP);
  };
  alert.callNO = [] { ui::UIManager::Instance()->CloseAlert(); };
  ui::UIManager::Instance()->OpenAlert(alert);
}

void GameSetting::OnGiveUpAnswer(int code, const net::MessagePtr&) {
  auto* manager = ui::UIManager::Instance();
  // This comes before the code check, so a refusal frees the screen too.
  manager->CloseWaitPage();
  // A refused give-up leaves the player in the game.
  if (code != 0) return;
  manager->ClosePage(ui::UIPanleName::game_battle);
  manager->ClosePage(ui::UIPanleName::game_setting);
}

}  // namespace lobby
