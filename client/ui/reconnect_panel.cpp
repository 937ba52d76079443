#include "client/ui/reconnect_panel.h"

#include <fmt/format.h>

#include "client/foundation/timer.h"
#include "client/net/protocol.h"
#include "client/net/zo_network.h"
#include "client/session/data_manager.h"
#include "client/session/login_impl.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_widgets.h"
#include "engine/core/log.h"

namespace ui {

void ReconnectPanel::InitEvent() { AddMsgHandler(net::Protocol::S2C_ENTER_GAME, &ReconnectPanel::OnEnterGame); }

void ReconnectPanel::Refresh(const std::any&) {
  session::DataManager::Instance()->isReconnecting = true;
  tryCount = 0;
  Attempt();
}

void ReconnectPanel::Update(float dt) {
  if (!session::DataManager::Instance()->isReconnecting || tryCount >= maxCount) return;
  countdown += dt;
  if (countdown > reInterval) {
    countdown = 0;
    Attempt();
  }
}

void ReconnectPanel::Attempt() {
  ++tryCount;
  SetLabel(txt_label, fmt::format("断线重连中...({0}/{1})", tryCount, maxCount));
  session::LoginImpl::Relogin();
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
