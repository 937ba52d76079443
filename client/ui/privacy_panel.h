#pragma once

#include <functional>

#include "client/ui/ui_base.h"

namespace ui {

// The consent to the privacy terms ("ui.privacy_panel"): a consent box and the full text.
// Opened with TextOnly (the settings panel, after the consent) it shows the text alone, and
// its back button closes it.
class PrivacyPanel : public UIBase {
 public:
  PrivacyPanel() { uiPath = "UI/privacy_panel"; }

  struct TextOnly {};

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
  void Refresh(const std::any& data) override;

  void OnYes();
  void OnNo();
  void ShowPrivacyText();
  void ShowConsentBox();

 private:
  bool answered_ = false;
  bool textOnly_ = false;
};

}  // namespace ui
