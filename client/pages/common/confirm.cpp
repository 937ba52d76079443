/*
 * Fills in a two-button alert and hands it to the UI manager to open.
 */
#include "client/pages/common/confirm.h"

#include "client/ui/msg_alert.h"
#include "client/ui/ui_manager.h"

namespace common {

void Confirm(const std::string& text, std::function<void()> yes) {
  ui::MsgAlert alert;
  alert.msgType = ui::AlertMsgType::TitleYes;
  alert.msg = text;
  alert.msgYES = "确定";
  alert.msgNO = "取消";
  alert.callYES = [yes = std::move(yes)] {
    // Closed before `yes` runs, so that an alert opened by `yes` is not the one closed.
    ui::UIManager::Instance()->CloseAlert();
    if (yes) yes();
  };
  alert.callNO = [] { ui::UIManager::Instance()->CloseAlert(); };
  ui::UIManager::Instance()->OpenAlert(alert);
}

}  // namespace common
