#pragma once

#include <functional>

#include "client/ui/msg_alert.h"
#include "client/ui/ui_base.h"

namespace ui {

// The alert dialog ("game.comm_alert"): a message with Yes/No or a single OK button.
class CommAlert : public UIBase {
 public:
  CommAlert();

  engine::GameObject* txt_title = nullptr;
  engine::GameObject* txt = nullptr;
  engine::GameObject* bt_yes = nullptr;
  engine::GameObject* bt_no = nullptr;
  engine::GameObject* bt_ok = nullptr;
  std::function<void()> callOK;
  std::function<void()> callYES;
  std::function<void()> callNO;

  std::vector<WidgetBinding> Widgets() override;
  void Init() override;
  void Refresh(const std::any& data) override;

  void OnYes();
  void OnNo();
  void OnOK();

 private:
  static void Use(std::function<void()>& action);
};

}  // namespace ui
