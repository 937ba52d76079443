#pragma once

namespace ui {

// The page keys, and the registration of every page at boot.
struct UIPanleName {
  static constexpr const char* game_login = "game.game_login";
  static constexpr const char* comm_mask = "game.comm_mask";
  static constexpr const char* game_main = "game.game_main";
  static constexpr const char* game_bg = "game.game_bg";
  static constexpr const char* game_hat = "game.game_hat";
  static constexpr const char* comm_alert = "game.comm_alert";
  static constexpr const char* game_setting = "game.game_setting";
  static constexpr const char* game_battle = "game.game_battle";
  static constexpr const char* battle_main = "game.battle_main";
  static constexpr const char* battle_setting = "game.battle_setting";
  static constexpr const char* battle_settle = "game.battle_settle";
  static constexpr const char* versus_panel = "ui.versus_panel";
  static constexpr const char* versus_match_panel = "ui.versus_match_panel";
  static constexpr const char* game_loading = "ui.game_loading";
  static constexpr const char* reconnect = "ui.reconnect";
  static constexpr const char* notice = "ui.notice";
  static constexpr const char* privacy_panel = "ui.privacy_panel";

  // Creates and registers every page that exists, in the order of the keys above.
  static void Init();
};

}  // namespace ui
