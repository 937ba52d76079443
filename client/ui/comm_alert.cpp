/*
 * Shows a message dialog whose texts, buttons and actions come from the MsgAlert given to Refresh.
 * Init wires each button once to a method that runs the action stored at that moment, so a later
 * Refresh changes what a click does without new listeners.
 */
#include "client/ui/comm_alert.h"

#include "client/ui/ui_services.h"
#include "client/ui/ui_widgets.h"
#include "engine/core/log.h"

namespace ui {

CommAlert::CommAlert() {
  uiPath = "UI/comm_alert";
  uiType = UIType::Pop;
}

std::vector<WidgetBinding> CommAlert::Widgets() {
  return {
      {"_txt_title", &txt_title}, {"_txt", &txt}, {"_bt_yes", &bt_yes}, {"_bt_no", &bt_no}, {"_bt_ok", &bt_ok},
  };
}

void CommAlert::Init() {
  AddClickListener(bt_yes, [this] { OnYes(); });
  AddClickListener(bt_no, [this] { OnNo(); });
  AddClickListener(bt_ok, [this] { OnOK(); });
}

void CommAlert::Refresh(const std::any& data) {
  const auto* alert = std::any_cast<MsgAlert>(&data);
  if (!alert) {
    engine::Log::Error("CommAlert: the data is not a MsgAlert");
    return;
  }
  const int type = static_cast<int>(alert->msgType);
  SetLabel(txt, alert->msg.value_or(""));
  // Types 3 and 4 bring their own button texts and type 2 a title; labels a type does not set keep
  // their earlier text.
  if (type == 3 || type == 4) {
    SetLabel(bt_yes, alert->msgYES.value_or(""));
    SetLabel(bt_no, alert->msgNO.value_or(""));
  } else if (type == 2) {
    SetLabel(txt_title, alert->msgTitle.value_or(""));
  }
  callYES = alert->callYES;
  callNO = alert->callNO;
  callOK = alert->callOK;
  // Type 4 without an OK action falls back to Yes and No.
  const bool okOnly = callOK && type == 4;
  if (bt_ok) bt_ok->SetActive(okOnly);
  if (bt_yes) bt_yes->SetActive(!okOnly);
  if (bt_no) bt_no->SetActive(!okOnly);
}

// The action is forgotten before it runs, so an action that opens the next alert keeps the
// actions that alert brings.
void CommAlert::Use(std::function<void()>& action) {
  PlaySoundEffect("anniu_button");
  auto run = std::move(action);
  // A moved-from std::function has an unspecified value, so it is emptied explicitly; a second
  // click then only plays the sound.
  action = nullptr;
  if (run) run();
}

void CommAlert::OnYes() { Use(callYES); }
void CommAlert::OnNo() { Use(callNO); }
void CommAlert::OnOK() { Use(callOK); }

}  // namespace ui
