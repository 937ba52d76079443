/*
 * Shows how a running match search stands and lets the player cancel it. Each MatchUpdate comes in
 * through Refresh, which either closes the page or fills in the player count and starts the
 * countdown. The countdown component is looked up once in Init and may be null, so later uses test
 * it. Hiding the page hides the countdown text, and the next update shows it again.
 */
#include "client/pages/lobby/versus_match_panel.h"

#include <fmt/format.h>

#include "client/net/protocol.h"
#include "client/ui/count_down_time.h"
#include "client/ui/ui_services.h"
#include "client/ui/ui_widgets.h"
#include "engine/core/log.h"
#include "wire/Player.pb.h"

namespace lobby {

std::vector<ui::WidgetBinding> VersusMatchPanel::Widgets() {
  return {
      {"txt_matchCountDown", &txt_matchCountDown},
      {"txt_currentPlayerDes", &txt_currentPlayerDes},
      {"txt_currentPlayer", &txt_currentPlayer},
      {"btn_back", &btn_close},
  };
}

void VersusMatchPanel::Init() {
  cdt = txt_matchCountDown ? txt_matchCountDown->GetComponent<ui::CountDownTime>() : nullptr;
  // Added before the page base's close, so the cancel goes out first.
  ui::AddClickListener(btn_close, [this] { OnClose2(); });
}

void VersusMatchPanel::Refresh(const std::any& data) {
  // An empty value or one of another type gives null here, and the page stays as it was.
  const auto* update = std::any_cast<::MatchUpdate>(&data);
  if (!update) return;
  if (update->status() == 2) {
    OnClose();
    return;
  }
  ui::SetLabel(txt_currentPlayer, fmt::format("玩家:{}", update->count()));
  // A start after the end would wrap around to a countdown of centuries.
  const std::uint64_t left = update->end_time() > update->start_time() ? update->end_time() - update->start_time() : 0;
  // A start of 100 and an end of 130 give 30; with the two swapped the countdown gets 0.
  if (cdt) {
    cdt->SetParm(static_cast<float>(left), true, [] {});
    cdt->SetEnabled(true);
  }
  if (txt_matchCountDown) txt_matchCountDown->SetActive(true);
}

void VersusMatchPanel::OnHide() {
  if (txt_matchCountDown) txt_matchCountDown->SetActive(false);
}

void VersusMatchPanel::OnClose2() {
  ui::PlaySoundEffect("anniu_button");
  if (cdt) cdt->canCallback = false;
  engine::Log::Info("C2S_MATCH_CANCEL");
  net::NetworkBridge::Send(net::Protocol::C2S_MATCH_CANCEL, ::MatchCancel());
}

void VersusMatchPanel::S2C_ENTER_CHESS(int, const net::MessagePtr&) {
  engine::Log::Info("S2C_ENTER_CHESS  等待发送数据");
}

}  // namespace lobby
