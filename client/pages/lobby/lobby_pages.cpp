/*
 * Ties each lobby page key to a factory for its page object, so that a page can be opened by key
 * alone. No page is built here: the lambdas are only handed over, and each call of one makes a new
 * object owned by the caller. They capture nothing, so they can be kept and called at any later
 * time.
 */
#include "client/pages/lobby/lobby_pages.h"

#include <memory>

#include "client/pages/lobby/game_bg.h"
#include "client/pages/lobby/game_hat.h"
#include "client/pages/lobby/game_login.h"
#include "client/pages/lobby/game_main.h"
#include "client/pages/lobby/game_over.h"
#include "client/pages/lobby/game_setting.h"
#include "client/pages/lobby/settings_panel.h"
#include "client/pages/lobby/versus_match_panel.h"
#include "client/pages/lobby/versus_panel.h"
#include "client/ui/reconnect_panel.h"
#include "client/ui/ui_panle_name.h"

namespace lobby {

// Key and type must match in each line. A wrong pair would still compile, and would show up only
// when the key is opened or its page is cast to the expected class.
void ProvideLobbyPages() {
  using ui::UIPanleName;
  UIPanleName::Provide(UIPanleName::game_login, [] { return std::make_unique<GameLogin>(); });
  UIPanleName::Provide(UIPanleName::game_main, [] { return std::make_unique<GameMain>(); });
  UIPanleName::Provide(UIPanleName::game_bg, [] { return std::make_unique<GameBg>(); });
  UIPanleName::Provide(UIPanleName::game_hat, [] { return std::make_unique<GameHat>(); });
  UIPanleName::Provide(UIPanleName::game_setting, [] { return std::make_unique<GameSetting>(); });
  UIPanleName::Provide(UIPanleName::versus_panel, [] { return std::make_unique<VersusPanel>(); });
  UIPanleName::Provide(UIPanleName::versus_match_panel, [] { return std::make_unique<VersusMatchPanel>(); });
  UIPanleName::Provide(UIPanleName::reconnect, [] { return std::make_unique<ui::ReconnectPanel>(); });
  UIPanleName::Provide(UIPanleName::game_over, [] { return std::make_unique<GameOver>(); });
  UIPanleName::Provide(UIPanleName::settings_panel, [] { return std::make_unique<SettingsPanel>(); });
}

}  // namespace lobby
