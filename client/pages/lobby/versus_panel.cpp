/*
 * Offers the ways into a versus game and starts matchmaking for the public one. Init ties three
 * buttons to their handlers and RemoveEvent clears them again. The public-room handler sends a
 * match request and moves on to the main page, while the private-room handlers only play the click
 * sound.
 */
#include "client/pages/lobby/versus_panel.h"

#include "client/net/protocol.h"
#include "client/pages/lobby/page_type.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_services.h"
#include "client/ui/ui_widgets.h"
#include "engine/ui/button.h"
#include "wire/Player.pb.h"

namespace lobby {

std::vector<ui::WidgetBinding> VersusPanel::Widgets() {
  return {
      {"btn_match", &btn_joinPublicRoom},
      {"btn_private_room", &btn_private_room},
      {"btn_cteate_private_room", &btn_cteate_private_room},
      {"btn_back", &btn_close},
  };
}

void VersusPanel::Init() {
  ui::AddClickListener(btn_joinPublicRoom, [this] { OnJoinPublicRoom(); });
  ui::AddClickListener(btn_private_room, [this] { OnPrivateRoom(); });
  ui::AddClickListener(btn_cteate_private_room, [this] { OnCteatePprivateRoom(); });
}

// btn_close is left out, since Init adds no listener to it. A button that was not bound or has no
// Button component is skipped.
void VersusPanel::RemoveEvent() {
  for (auto* button : {btn_joinPublicRoom, btn_private_room, btn_cteate_private_room}) {
    if (!button) continue;
    if (auto* b = button->GetComponent<engine::Button>()) b->onClick().RemoveAllListeners();
  }
}

void VersusPanel::OnJoinPublicRoom() {
  ui::PlaySoundEffect("anniu_button");
  ::Match match;
  match.set_type(2);
  net::NetworkBridge::Send(net::Protocol::C2S_MATCH, match);
  ui::UIManager::Instance()->OpenPage(ui::UIPanleName::game_main, PageType::gamemain);
}

void VersusPanel::OnPrivateRoom() { ui::PlaySoundEffect("anniu_button"); }

void VersusPanel::OnCteatePprivateRoom() { ui::PlaySoundEffect("anniu_button"); }

void VersusPanel::S2C_MATCH_UPDATE(int, const net::MessagePtr& message) {
  // The cast gives null for an empty message as well as for another type.
  const auto* update = dynamic_cast<const ::MatchUpdate*>(message.get());
  if (!update) return;
  ui::UIManager::Instance()->OpenPage(ui::UIPanleName::versus_match_panel, *update);
}

}  // namespace lobby
