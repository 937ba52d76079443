#pragma once

#include "client/net/network_bridge.h"
#include "client/ui/ui_base.h"

namespace ui {

// The overlay over everything while the client gets its connection back ("ui.reconnect"): it
// logs in again at a growing pace, shows the attempt count and closes once the server takes the
// player back. When the last attempt has failed, an alert offers another round or the way back
// to the login page.
class ReconnectPanel : public UIBase {
 public:
  static constexpr float kCloseDelay = 2;
  // The longest wait for the store's part of an attempt that got through.
  static constexpr float kStoreHold = 15;

  ReconnectPanel() {
    uiPath = "UI/reconnect";
    uiType = UIType::Pop;
  }

  int tryCount = 0;
  int maxCount = 7;
  // The longest pause between attempts; the first pauses are 1, 2 and 4 s.
  float reInterval = 5;
  float countdown = 0;
  // The last attempt failed and the alert is up: no attempt until the player chooses.
  bool gaveUp = false;
  // Time this attempt has waited for the store.
  float held = 0;
  engine::GameObject* txt_label = nullptr;

  std::vector<WidgetBinding> Widgets() override { return {{"txt_label", &txt_label}}; }
  void Init() override {}
  void InitEvent() override;
  void Refresh(const std::any& data) override;
  void Update(float dt) override;

  void OnEnterGame(int code, const net::MessagePtr& message);

  // The pause after attempt `attempt` (1, 2, 4, then reInterval).
  float PauseAfter(int attempt) const;
  // The alert's buttons.
  void Retry();
  void BackToLogin();

 private:
  void Start();
  void Attempt();
  void GiveUp();
};

}  // namespace ui
