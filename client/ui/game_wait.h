#pragma once

#include "client/ui/ui_base.h"

namespace ui {

// The wait mask ("game.comm_mask"): covers the screen and takes every pointer event while
// the client waits for an answer.
class GameWait : public UIBase {
 public:
  GameWait() {
    uiPath = "UI/comm_mask";
    uiType = UIType::Pop;
  }
  void Init() override {}
  void OnHide() override;
};

}  // namespace ui
