/*
 * Asks the player to confirm, then opens the wait page before sending the request, so the mask is
 * already up.
 */
#include "client/pages/common/give_up.h"

#include "client/net/network_bridge.h"
#include "client/net/protocol.h"
#include "client/pages/common/confirm.h"
#include "client/ui/ui_manager.h"

namespace common {

void AskGiveUp() {
  Confirm("放弃会清除当前回合数据，确定要放弃吗", [] {
    ui::UIManager::Instance()->OpenWaitPage();
    net::NetworkBridge::Send(net::Protocol::C2S_CHESS_GIVEUP);
  });
}

}  // namespace common
