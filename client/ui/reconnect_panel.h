#pragma once

#include "client/net/network_bridge.h"
#include "client/ui/ui_base.h"

namespace ui {

// The overlay over everything while the client gets its connection back ("ui.reconnect"): it
// logs in again at a fixed pace, shows the attempt count and closes once the server takes the
// player back.
class ReconnectPanel : public UIBase {
 public:
  static constexpr float kCloseDelay = 2;

  ReconnectPanel() {
    uiPath = "UI/reconnect";
    uiType = UIType::Pop;
  }

  int tryCount = 0;
  int maxCount = 7;
  float reInterval = 5;
  float countdown = 0;
  engine::GameObject* txt_label = nullptr;

  std::vector<WidgetBinding> Widgets() override { return {{"txt_label", &txt_label}}; }
  void Init() override {}
  void InitEvent() override;
  void Refresh(const std::any& data) override;
  void Update(float dt) override;

  void OnEnterGame(int code, const net::MessagePtr& message);

 private:
  void Attempt();
};

}  // namespace ui
