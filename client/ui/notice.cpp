/*
 * Shows the text passed at opening and leads on to the login page.
 */
#include "client/ui/notice.h"

#include <string>

#include "client/ui/ui_manager.h"
#include "client/ui/ui_widgets.h"

namespace ui {

std::vector<WidgetBinding> Notice::Widgets() {
  return {{"bg/Scroll View/gonggao_1", &txt_content}, {"bg/btn_back", &btn_close1}};
}

void Notice::Init() {
  AddClickListener(btn_close1, [this] { OnBack(); });
}

void Notice::Refresh(const std::any& data) {
  // Data of another type, or none, leaves this empty and so clears the previous notice.
  std::string text;
  // The pointer form gives null on a type mismatch instead of throwing.
  if (const auto* s = std::any_cast<std::string>(&data)) {
    text = *s;
  } else if (const auto* c = std::any_cast<const char*>(&data); c && *c) {
    text = *c;
  }
  SetLabel(txt_content, text);
}

void Notice::OnBack() { UIManager::Instance()->OpenPage("game.game_login"); }

}  // namespace ui
