#pragma once

#include <functional>

#include "client/ui/ui_base.h"

namespace ui {

// The consent to the privacy terms ("ui.privacy_panel"): a consent box and the full text.
class PrivacyPanel : public UIBase {
 public:
  PrivacyPanel() { uiPath = "UI/privacy_panel"; }

  engine::GameObject* alertRoot = nullptr;
  engine::GameObject* privacyroot = nullptr;
  engine::GameObject* btn_yes = nullptr;
  engine::GameObject* btn_no = nullptr;
  engine::GameObject* btn_yinsi = nullptr;
  engine::GameObject* btn_close1 = nullptr;
  std::function<void()> yesCallback;

  std::vector<WidgetBinding> Widgets() override;
  void Init() override;
  void OnShow() override;

  void OnYes();
  void OnNo();
  void ShowPrivacyText();
  void ShowConsentBox();

 private:
  bool answered_ = false;
};

}  // namespace ui
