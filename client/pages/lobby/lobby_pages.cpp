#include "client/pages/lobby/lobby_pages.h"

#include <memory>

#include "client/pages/lobby/game_login.h"
#include "client/ui/reconnect_panel.h"
#include "client/ui/ui_panle_name.h"

namespace lobby {

void ProvideLobbyPages() {
  using ui::UIPanleName;
  UIPanleName::Provide(UIPanleName::game_login, [] { return std::make_unique<GameLogin>(); });
  UIPanleName::Provide(UIPanleName::reconnect, [] { return std::make_unique<ui::ReconnectPanel>(); });
}

}  // namespace lobby
