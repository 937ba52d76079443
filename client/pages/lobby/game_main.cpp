/*
 * Runs the lobby page, a single view with two faces: the mode selection and the match panel. The
 * arena button sends C2S_MATCH and raises the wait mask; the next S2C_MATCH_UPDATE lowers it, is
 * kept in MatchUpdateData and leads through Refresh with PageType::match to the match panel. The
 * back button cancels and returns to the mode selection, while C2S_NEW_GAME opens the battle page.
 * The flag awaitingMatchAnswer_ ties the mask to the arena's request, so that later updates leave
 * masks raised for other reasons alone.
 */
#include "client/pages/lobby/game_main.h"

#include <fmt/format.h>

#include "client/audio/audio_manager.h"
#include "client/net/protocol.h"
#include "client/session/data_manager.h"
#include "client/ui/count_down_time.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_widgets.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"

namespace lobby {
namespace {

// Accepts a widget that was not bound or that has no Button, so RemoveEvent can run on an
// incomplete view.
void ClearClicks(engine::GameObject* button) {
  if (!button) return;
  if (auto* b = button->GetComponent<engine::Button>()) b->onClick().RemoveAllListeners();
}

void SetShown(engine::GameObject* go, bool shown) {
  if (go) go->SetActive(shown);
}

}  // namespace

std::vector<ui::WidgetBinding> GameMain::Widgets() {
  return {
      {"select_mode/_bt_arena", &btn_arena},
      {"select_mode/_bt_versus", &btn_versus},
      {"_bt_menu", &btn_menu},
      {"_bt_shop", &btn_shop},
      {"_bt_pet", &btn_hat},
      {"_bt_more", &btn_more},
      {"points/_txt_points", &txt_points},
      {"versus_match_panel/txt_matchCountDown", &txt_matchCountDown},
      {"versus_match_panel/txt_currentPlayerDes", &txt_currentPlayerDes},
      {"versus_match_panel/txt_currentPlayer", &txt_currentPlayer},
      {"select_mode", &selectModeRoot},
      {"versus_match_panel", &matchModeRoot},
      // Not the page base's close button: closing the only page on the back-stack would leave
      // the player facing an empty screen. The back button only cancels the match.
      {"versus_match_panel/btn_back", &btn_back},
  };
}

void GameMain::InitEvent() {
  AddMsgHandler(net::Protocol::C2S_NEW_GAME, &GameMain::OnNewGame);
  AddMsgHandler(net::Protocol::S2C_ENTER_CHESS, &GameMain::OnEnterChess);
  AddMsgHandler(net::Protocol::S2C_MATCH_UPDATE, &GameMain::OnMatchUpdate);
  AddMsgHandler(net::Protocol::S2C_ERROR_CODE, &GameMain::OnErrorCode);
  AddViewHandler(net::Protocol::S2C_SKINS, &GameMain::OnSkins);
}

void GameMain::Init() {
  // Needs the widgets to be bound already. Without the label or its component cdt stays null,
  // which is why the code that uses it checks first.
  cdt = txt_matchCountDown ? txt_matchCountDown->GetComponent<ui::CountDownTime>() : nullptr;

  ui::AddClickListener(btn_back, [this] { OnClose2(); });
  ui::AddClickListener(btn_arena, [this] { OnArena(); });
  ui::AddClickListener(btn_versus, [this] { OnBtnVersus(); });
  ui::AddClickListener(btn_menu, [this] { OnMenu(); });
  ui::AddClickListener(btn_shop, [this] { OnShop(); });
  ui::AddClickListener(btn_hat, [this] { OnHat(); });
}

void GameMain::Refresh(const std::any& data) {
  ShowPoints();
  // The pointer form of any_cast gives null instead of throwing when the data is empty or of
  // another type. A plain open then redraws only the balance and leaves the panels as they were.
  const auto* type = std::any_cast<PageType>(&data);
  if (!type) return;
  switch (*type) {
    case PageType::gamemain:
    case PageType::cancel:
      pageType = *type;
      SetShown(selectModeRoot, true);
      SetShown(matchModeRoot, false);
      break;
    case PageType::match:
      pageType = *type;
      SetShown(selectModeRoot, false);
      SetShown(matchModeRoot, true);
      // The match panel is already showing at this point; without an update its texts are simply
      // left alone.
      if (!MatchUpdateData) break;
      // Status 2 is handled as a cancelled match: the page is opened again with PageType::cancel,
      // which brings back the mode selection instead of filling in the panel.
      if (MatchUpdateData->status() == 2) {
        ui::UIManager::Instance()->OpenPage(ui::UIPanleName::game_main, PageType::cancel);
        break;
      }
      ui::SetLabel(txt_currentPlayer, fmt::format("玩家:{}", MatchUpdateData->count()));
      if (cdt) {
        // The callback is empty, so reaching the end of the countdown changes nothing on this page
        // by itself.
        cdt->SetParm(static_cast<float>(MatchUpdateData->end_time()), true, [] {});
        cdt->SetEnabled(true);
      }
      SetShown(txt_matchCountDown, true);
      break;
  }
}

void GameMain::OnShow() {
  audio::AudioManager::Instance()->PlayBGM("denglu_BGM");
  ShowPoints();
}

void GameMain::ShowPoints() {
  const auto& data = session::DataManager::Instance()->playerData;
  // Shows 0 while there is no player data. This reads the session's copy, which suits an open or a
  // refresh; OnSkins covers a record that arrives later.
  ui::SetLabel(txt_points, std::to_string(data ? data->charSkins.points() : 0));
}

// From the message itself: the session's handler may run after this one.
void GameMain::OnSkins(int, const net::MessagePtr& message) {
  // An empty message or one of another type gives null here and leaves the label as it was.
  if (const auto* skins = dynamic_cast<const ::Skins*>(message.get())) {
    ui::SetLabel(txt_points, std::to_string(skins->points()));
  }
}

// Refresh turns the countdown on again when it next shows a match.
void GameMain::OnHide() { SetShown(txt_matchCountDown, false); }

void GameMain::RemoveEvent() {
  ClearClicks(btn_arena);
  ClearClicks(btn_versus);
  ClearClicks(btn_menu);
  ClearClicks(btn_shop);
  ClearClicks(btn_hat);
}

void GameMain::OnArena() {
  ::Match match;
  match.set_type(1);
  net::NetworkBridge::Send(net::Protocol::C2S_MATCH, match);
  // Marks the mask as belonging to this request, so that the first match update closes it and the
  // following ones do not.
  awaitingMatchAnswer_ = true;
  ui::UIManager::Instance()->OpenWaitPage();
}

void GameMain::OnBtnVersus() { ui::UIManager::Instance()->OpenPage(ui::UIPanleName::versus_panel); }

void GameMain::OnShop() { ui::UIManager::Instance()->OpenPage(ui::UIPanleName::game_bg); }

void GameMain::OnHat() { ui::UIManager::Instance()->OpenPage(ui::UIPanleName::game_hat); }

void GameMain::OnMenu() { ui::UIManager::Instance()->OpenPage(ui::UIPanleName::settings_panel); }

void GameMain::OnClose2() {
  if (cdt) cdt->canCallback = false;
  engine::Log::Info("C2S_MATCH_CANCEL");
  net::NetworkBridge::Send(net::Protocol::C2S_MATCH_CANCEL, ::MatchCancel());
  // Switches the view at once, without waiting for the server to answer the cancellation.
  Refresh(PageType::gamemain);
}

void GameMain::OnNewGame(int, const net::MessagePtr&) {
  auto* manager = ui::UIManager::Instance();
  manager->CloseWaitPage();
  manager->OpenPage(ui::UIPanleName::game_battle);
}

void GameMain::OnEnterChess(int, const net::MessagePtr&) { engine::Log::Info("S2C_ENTER_CHESS  等待发送数据"); }

void GameMain::OnMatchUpdate(int, const net::MessagePtr& message) {
  const auto* update = dynamic_cast<const ::MatchUpdate*>(message.get());
  if (!update) {
    // Drops the kept update, so that a later refresh cannot show the numbers of an old match.
    MatchUpdateData.reset();
    return;
  }
  // The page keeps its own copy, because Refresh may need it long after the message is gone.
  MatchUpdateData = *update;
  if (awaitingMatchAnswer_) {
    awaitingMatchAnswer_ = false;
    ui::UIManager::Instance()->CloseWaitPage();
  }
  // Before the view exists there is nothing to show; the update is kept for the next refresh.
  if (!gameObject) return;
  Refresh(PageType::match);
}

void GameMain::OnErrorCode(int, const net::MessagePtr& message) {
  const auto* error = dynamic_cast<const ::ErrCode*>(message.get());
  // The error's netid names the request that failed, so errors about other requests leave the flag
  // set.
  if (error && error->netid() == net::Protocol::C2S_MATCH) awaitingMatchAnswer_ = false;
}

}  // namespace lobby
