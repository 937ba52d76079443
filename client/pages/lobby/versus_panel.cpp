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

const std::vector<std::string>& VersusPanel::ViewPaths() {
  static const std::vector<std::string> paths = {"btn_match", "btn_private_room", "btn_cteate_private_room",
                                                 "btn_back"};
  return paths;
}

void VersusPanel::Init() {
  const auto& paths = ViewPaths();
  btn_joinPublicRoom = gameObject->Find(paths[0]);
  btn_private_room = gameObject->Find(paths[1]);
  btn_cteate_private_room = gameObject->Find(paths[2]);
  btn_close = gameObject->Find(paths[3]);
  ui::AddClickListener(btn_joinPublicRoom, [this] { OnJoinPublicRoom(); });
  ui::AddClickListener(btn_private_room, [this] { OnPrivateRoom(); });
  ui::AddClickListener(btn_cteate_private_room, [this] { OnCteatePprivateRoom(); });
}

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
  const auto* update = dynamic_cast<const ::MatchUpdate*>(message.get());
  if (!update) return;
  ui::UIManager::Instance()->OpenPage(ui::UIPanleName::versus_match_panel, *update);
}

}  // namespace lobby
