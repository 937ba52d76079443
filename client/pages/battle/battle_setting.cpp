/*
 * Runs the menu over a battle replay: a tap on the page closes it, and its two buttons first ask
 * for confirmation. Going back just closes the battle pages, while giving up sends a request and
 * waits behind a mask for the server's answer. That answer does the real work: it stops the
 * battle, closes its pages and opens the main page.
 */
#include "client/pages/battle/battle_setting.h"

#include "client/net/protocol.h"
#include "client/pages/battle/battle_main.h"
#include "client/pages/lobby/page_type.h"
#include "client/pages/recruit/game_battle.h"
#include "client/ui/msg_alert.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_services.h"
#include "client/ui/ui_widgets.h"
#include "client/ui/zo_trigger.h"
#include "engine/ui/button.h"

namespace battle {
namespace {

// Both answers close the confirmation; only yes acts.
void Confirm(const std::string& text, std::function<void()> yes) {
  ui::MsgAlert alert;
  alert.msgType = ui::AlertMsgType::TitleYes;
  alert.msg = text;
  alert.msgYES = "确定";
  alert.msgNO = "取消";
  // The lambda owns its copy of yes, as it runs long after Confirm has returned. The alert closes
  // first, so pages opened by yes do not appear beneath it.
  alert.callYES = [yes = std::move(yes)] {
    ui::UIManager::Instance()->CloseAlert();
    yes();
  };
  alert.callNO = [] { ui::UIManager::Instance()->CloseAlert(); };
  ui::UIManager::Instance()->OpenAlert(alert);
}

}  // namespace

std::vector<ui::WidgetBinding> BattleSetting::Widgets() { return {{"_bt_back", &bt_back}, {"_bt_giveup", &bt_giveup}}; }

void BattleSetting::Init() {
  ui::ZoTrigger::Click(gameObject, [](engine::PointerEventData&) {
    ui::UIManager::Instance()->ClosePage(ui::UIPanleName::battle_setting);
  });
  ui::AddClickListener(bt_back, [this] { OnBackClick(); });
  ui::AddClickListener(bt_giveup, [this] { OnGiveUp(); });
}

// The answer must be handled even when this menu is not open, since a give-up can also come before
// the battle page appears.
void BattleSetting::InitEvent() { AddMsgHandler(net::Protocol::C2S_CHESS_GIVEUP, &BattleSetting::C2S_CHESS_GIVEUP); }

void BattleSetting::RemoveEvent() {}

void BattleSetting::OnBackClick() {
  ui::PlaySoundEffect("anniu_button");
  Confirm("返回会保留当前回合数据，确定要返回吗", [] {
    auto* manager = ui::UIManager::Instance();
    manager->ClosePage(ui::UIPanleName::battle_main);
    manager->ClosePage(ui::UIPanleName::battle_setting);
  });
}

void BattleSetting::OnGiveUp() {
  ui::PlaySoundEffect("anniu_button");
  Confirm("放弃会清除当前回合数据，确定要放弃吗", [] {
    ui::UIManager::Instance()->OpenWaitPage();
    net::NetworkBridge::Send(net::Protocol::C2S_CHESS_GIVEUP);
  });
}

void BattleSetting::C2S_CHESS_GIVEUP(int code, const net::MessagePtr&) {
  auto* manager = ui::UIManager::Instance();
  // Done before the code is checked, so that a refusal also frees the screen.
  manager->CloseWaitPage();
  // A refusal changes nothing else.
  if (code != 0) return;
  manager->ClosePage(ui::UIPanleName::game_battle);
  manager->ClosePage(ui::UIPanleName::game_setting);
  auto* main = dynamic_cast<BattleMain*>(manager->Find(ui::UIPanleName::battle_main));
  // Find returns closed pages too, so being found is not enough and isOpening has to be asked.
  auto shown = [manager](const char* key) {
    auto* page = manager->Find(key);
    return page && page->isOpening;
  };
  // canOpenSettle covers the gap in which the battle has arrived but no battle page is open. It
  // must be read before AbandonBattle, which clears it.
  const bool inBattle =
      (main && main->canOpenSettle) || shown(ui::UIPanleName::battle_main) || shown(ui::UIPanleName::battle_settle);
  if (!inBattle) return;
  // The game is over for this player: no switch, replay or settlement of it may follow.
  if (auto* recruitPage = dynamic_cast<recruit::GameBattle*>(manager->Find(ui::UIPanleName::game_battle))) {
    recruitPage->CancelBattleSwitch();
  }
  // Stops the replay's timers and drops its entities, so nothing can open a settlement after the
  // pages below are closed.
  if (main) main->AbandonBattle();
  manager->ClosePage(ui::UIPanleName::battle_setting);
  manager->ClosePage(ui::UIPanleName::battle_main);
  manager->ClosePage(ui::UIPanleName::battle_settle);
  manager->ClearUIQueue();
  manager->OpenPage(ui::UIPanleName::game_main, lobby::PageType::gamemain);
}

}  // namespace battle
