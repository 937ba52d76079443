/*
 * Switches one view between two roots, the consent box and the full privacy text. Refresh picks
 * the one to start with from the opening's data, and the buttons wired in Init move between them
 * or pass the answer to yesCallback or the quit service. OnYes leaves the page open, so closing it
 * falls to the callback.
 */
#include "client/ui/privacy_panel.h"

#include "client/ui/ui_manager.h"
#include "client/ui/ui_services.h"
#include "client/ui/ui_widgets.h"
#include "engine/core/log.h"

namespace ui {

std::vector<WidgetBinding> PrivacyPanel::Widgets() {
  return {
      {"alert", &alertRoot},     {"privacyroot", &privacyroot},   {"alert/_bt_yes", &btn_yes},
      {"alert/_bt_no", &btn_no}, {"alert/_bt_yinsi", &btn_yinsi}, {"privacyroot/btn_back", &btn_close1},
  };
}

void PrivacyPanel::Init() {
  AddClickListener(btn_yes, [this] { OnYes(); });
  AddClickListener(btn_no, [this] { OnNo(); });
  AddClickListener(btn_yinsi, [this] { ShowPrivacyText(); });
  AddClickListener(btn_close1, [this] { ShowConsentBox(); });
}

// ShowPanel calls this ahead of Refresh, while a Reopen of the shown page skips it, so an answer
// already given still counts then.
void PrivacyPanel::OnShow() { answered_ = false; }

void PrivacyPanel::Refresh(const std::any& data) {
  // The pointer form of any_cast gives null for empty or other data instead of throwing, so a
  // plain opening lands on the consent box.
  textOnly_ = std::any_cast<TextOnly>(&data) != nullptr;
  if (textOnly_) {
    ShowPrivacyText();
  } else {
    ShowConsentBox();
  }
}

void PrivacyPanel::OnYes() {
  engine::Log::Info("OnYes");
  // One answer per opening: a second press while the download runs must not start another.
  if (answered_) return;
  answered_ = true;
  if (yesCallback) yesCallback();
}

void PrivacyPanel::OnNo() {
  engine::Log::Info("OnNo");
  if (auto& quit = UIServices::Get().quit) quit();
}

void PrivacyPanel::ShowPrivacyText() {
  if (privacyroot) privacyroot->SetActive(true);
  if (alertRoot) alertRoot->SetActive(false);
}

void PrivacyPanel::ShowConsentBox() {
  if (textOnly_) {
    UIManager::Instance()->ClosePage(pageName);
    return;
  }
  if (privacyroot) privacyroot->SetActive(false);
  if (alertRoot) alertRoot->SetActive(true);
}

}  // namespace ui
