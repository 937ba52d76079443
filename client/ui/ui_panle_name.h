#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
  static constexpr const char* game_over = "game.game_over";
  static constexpr const char* settings_panel = "ui.settings_panel";

  // Pages of the layers above this one (the page groups under client/pages) are provided by
  // them before Init, through pages::ProvideAllPages. The first provision of a key wins, so a
  // test can put a page of its own in place.
  using PageFactory = std::function<std::unique_ptr<class UIBase>()>;
  static void Provide(const std::string& key, PageFactory factory);
  // What has been provided so far, by key.
  static std::vector<std::pair<std::string, PageFactory>> Provisions();

  // The keys above in registration order, and those of them whose pages are not built yet.
  static const std::vector<std::string>& Keys();
  static const std::vector<std::string>& NotBuiltYet();

  // This layer's own pages: the wait mask, the alert, the loading screen, the notice, the
  // privacy page.
  static void ProvideOwnPages();

  // Provides this layer's own pages, then creates and registers the page of every key in the
  // order of Keys(). A key that nothing provided (and that is not on NotBuiltYet), or a provided
  // key that is not among Keys(), is an error: logged, and thrown as std::logic_error when
  // engine::Application::strictStart() is on (the test programs).
  static void Init();
};

}  // namespace ui
