/*
 * Handles the in-round menu, from its button clicks to the end of a given-up round. Leaving the
 * menu only closes the page, while giving up runs in two halves: the tap asks through
 * common::AskGiveUp, and the reply later reaches OnGiveUpAnswer, which either leaves the round as
 * it is or ends it and opens the main page.
 */
#include "client/pages/lobby/game_setting.h"

#include "client/foundation/event_system.h"
#include "client/net/protocol.h"
#include "client/pages/common/give_up.h"
#include "client/pages/lobby/page_type.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_widgets.h"
#include "client/ui/zo_trigger.h"
#include "engine/ui/button.h"

namespace lobby {

std::vector<ui::WidgetBinding> GameSetting::Widgets() { return {{"_bt_back", &bt_back}, {"_bt_giveup", &bt_giveup}}; }

// The reply carries the id of the request itself, so the handler is registered under a C2S id.
void GameSetting::InitEvent() { AddMsgHandler(net::Protocol::C2S_CHESS_GIVEUP, &GameSetting::OnGiveUpAnswer); }

void GameSetting::Init() {
  ui::AddClickListener(bt_back, [this] { OnBackClick(); });
  ui::AddClickListener(bt_giveup, [this] { OnGiveUp(); });
}

void GameSetting::Refresh(const std::any&) {
  // The page's root object takes the click, so a click beside the buttons closes the menu too. The
  // handler captures nothing and finds the page by its key.
  ui::ZoTrigger::Click(gameObject, [](engine::PointerEventData&) {
    ui::UIManager::Instance()->ClosePage(ui::UIPanleName::game_setting);
  });
}

void GameSetting::RemoveEvent() {
  for (auto* button : {bt_back, bt_giveup}) {
    if (!button) continue;
    if (auto* b = button->GetComponent<engine::Button>()) b->onClick().RemoveAllListeners();
  }
}

void GameSetting::OnBackClick() { ui::UIManager::Instance()->ClosePage(ui::UIPanleName::game_setting); }

void GameSetting::OnGiveUp() { common::AskGiveUp(); }

void GameSetting::OnGiveUpAnswer(int code, const net::MessagePtr&) {
  auto* manager = ui::UIManager::Instance();
  // The wait page comes down before the code is looked at, so a refusal does not leave it covering
  // the menu.
  manager->CloseWaitPage();
  // A refused give-up leaves the player in the game.
  if (code != 0) return;
  // Every page of the game, in the recruit phase or in a battle, closes what it shows.
  foundation::EventSystem::Dispatch(common::kGameGivenUp);
  manager->ClosePage(ui::UIPanleName::game_setting);
  manager->ClearUIQueue();
  manager->OpenPage(ui::UIPanleName::game_main, PageType::gamemain);
}

}  // namespace lobby
