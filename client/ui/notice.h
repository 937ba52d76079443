#pragma once

#include "client/ui/ui_base.h"

namespace ui {

// The server's notice before login ("ui.notice"); its back button goes on to the login page.
class Notice : public UIBase {
 public:
  Notice() { uiPath = "UI/notice_panel"; }

  engine::GameObject* txt_content = nullptr;
  engine::GameObject* btn_close1 = nullptr;

  std::vector<WidgetBinding> Widgets() override;
  void Init() override;
  void Refresh(const std::any& data) override;
  void OnBack();
};

}  // namespace ui
