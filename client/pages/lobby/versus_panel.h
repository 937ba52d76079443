#pragma once

#include <string>
#include <vector>

#include "client/net/network_bridge.h"
#include "client/ui/ui_base.h"

namespace lobby {

// The versus page ("ui.versus_panel"): a public room through matchmaking, and the private-room
// buttons that have no server side yet.
class VersusPanel : public ui::UIBase {
 public:
  VersusPanel() {
    uiPath = "UI/versus_panel";
    uiType = ui::UIType::Normal;
    uiMode = ui::UIMode::HideOther;
  }

  engine::GameObject* btn_joinPublicRoom = nullptr;
  engine::GameObject* btn_private_room = nullptr;
  engine::GameObject* btn_cteate_private_room = nullptr;

  std::vector<ui::WidgetBinding> Widgets() override;

  void Init() override;
  void RemoveEvent() override;

  void OnJoinPublicRoom();
  void OnPrivateRoom();
  void OnCteatePprivateRoom();
  // Left unregistered: the main page's own match panel shows the progress.
  void S2C_MATCH_UPDATE(int code, const net::MessagePtr& message);
};

}  // namespace lobby
