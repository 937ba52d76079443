#include "client/ui/reconnect_panel.h"

#include <fmt/format.h>

#include <algorithm>

#include "client/foundation/timer.h"
#include "client/net/protocol.h"
#include "client/net/zo_network.h"
#include "client/session/data_manager.h"
#include "client/session/login_impl.h"
#include "client/ui/msg_alert.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_widgets.h"
#include "engine/core/log.h"

namespace ui {

void ReconnectPanel::InitEvent() { AddMsgHandler(net::Protocol::S2C_ENTER_GAME, &ReconnectPanel::OnEnterGame); }

void ReconnectPanel::Refresh(const std::any&) {
  // A connection of this reconnection that ends before the server took the player back is a
  // failed attempt: the attempts go on at their pace, counted on.
  if (session::DataManager::Instance()->isReconnecting && tryCount > 0 && !gaveUp) return;
  Start();
}

void ReconnectPanel::Start() {
  session::DataManager::Instance()->isReconnecting = true;
  gaveUp = false;
  tryCount = 0;
  countdown = 0;
  Attempt();
}

float ReconnectPanel::PauseAfter(int attempt) const {
  float pause = 1;
  for (int i = 1; i < attempt && pause < reInterval; ++i) pause *= 2;
  return std::min(pause, reInterval);
}

void ReconnectPanel::Update(float dt) {
  if (!session::DataManager::Instance()->isReconnecting || gaveUp) return;
  const auto state = net::ZoNetwork::Instance()->state();
  auto* login = session::LoginImpl::current();
  const bool awaitingAnswer = login && login->awaitingAnswer();
  // A connect still under way, or a C2S_LOGIN still waiting for its answer, ends by its own time
  // limit; a new attempt would only cut it off. The frames' clock may run far ahead of the
  // connection's, so the pause counts from the end of the attempt.
  if (state == net::ConnectionState::connecting || (state == net::ConnectionState::connected && awaitingAnswer)) return;
  // An attempt that got through waits for the store (whose screens may wait for the player).
  if (state == net::ConnectionState::connected && !awaitingAnswer && held < kStoreHold) {
    held += dt;
    return;
  }
  countdown += dt;
  if (tryCount < maxCount) {
    if (countdown > PauseAfter(tryCount)) {
      countdown = 0;
      Attempt();
    }
    return;
  }
  // After the last attempt: give up once it has failed, or a pause after it got through.
  const bool failed = state == net::ConnectionState::closed || state == net::ConnectionState::lost ||
                      state == net::ConnectionState::none;
  if (failed || countdown > PauseAfter(tryCount)) GiveUp();
}

void ReconnectPanel::Attempt() {
  ++tryCount;
  held = 0;
  SetLabel(txt_label, fmt::format("断线重连中...({0}/{1})", tryCount, maxCount));
  session::LoginImpl::Relogin();
}

void ReconnectPanel::GiveUp() {
  gaveUp = true;
  // An answer that comes late must not log the player in under the alert.
  net::ZoNetwork::Instance()->Close();
  engine::Log::Info("重连失败");
  MsgAlert alert;
  alert.msgType = AlertMsgType::TitleYes;
  alert.msg = "网络连接失败,请检查网络后重试";
  alert.msgYES = "重试";
  alert.msgNO = "返回登录";
  alert.callYES = [this] {
    UIManager::Instance()->CloseAlert();
    Retry();
  };
  alert.callNO = [this] {
    UIManager::Instance()->CloseAlert();
    BackToLogin();
  };
  UIManager::Instance()->OpenAlert(alert);
}

void ReconnectPanel::Retry() { Start(); }

void ReconnectPanel::BackToLogin() {
  session::DataManager::Instance()->isReconnecting = false;
  gaveUp = false;
  tryCount = 0;
  UIManager::Instance()->ReturnToLogin();
}

void ReconnectPanel::OnEnterGame(int, const net::MessagePtr&) {
  auto* data = session::DataManager::Instance();
  if (!data->isReconnecting) return;
  net::ZoNetwork::Instance()->StartHeart(10, net::Protocol::C2S_PING);
  data->isReconnecting = false;
  engine::Log::Info("重连成功");
  tryCount = 0;
  // A request sent before the loss never gets its answer, so its wait mask would stay up.
  UIManager::Instance()->CloseWaitPage();
  foundation::Timer::Add(kCloseDelay, [] {
    UIManager::Instance()->ClosePage(UIPanleName::reconnect);
    return false;
  });
}

}  // namespace ui
