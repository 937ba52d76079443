#include "client/ui/ui_panle_name.h"

#include <map>
#include <memory>

#include "client/ui/comm_alert.h"
#include "client/ui/game_loading.h"
#include "client/ui/game_wait.h"
#include "client/ui/notice.h"
#include "client/ui/privacy_panel.h"
#include "client/ui/ui_manager.h"

namespace ui {

namespace {

std::map<std::string, UIPanleName::PageFactory>& Provided() {
  static std::map<std::string, UIPanleName::PageFactory> factories;
  return factories;
}

}  // namespace

void UIPanleName::Provide(const std::string& key, PageFactory factory) {
  Provided().try_emplace(key, std::move(factory));
}

void UIPanleName::Init() {
  static const char* const keys[] = {
      game_login,    comm_mask,    game_main,      game_bg,        game_hat,
      comm_alert,    game_setting, game_battle,    battle_main,    battle_setting,
      battle_settle, versus_panel, versus_match_panel, game_loading, reconnect,
      notice,        privacy_panel,
  };
  // This layer's own pages, unless something was provided in their place.
  Provide(comm_mask, [] { return std::make_unique<GameWait>(); });
  Provide(comm_alert, [] { return std::make_unique<CommAlert>(); });
  Provide(game_loading, [] { return std::make_unique<GameLoading>(); });
  Provide(notice, [] { return std::make_unique<Notice>(); });
  Provide(privacy_panel, [] { return std::make_unique<PrivacyPanel>(); });
  auto* manager = UIManager::Instance();
  for (const char* key : keys) {
    auto it = Provided().find(key);
    if (it != Provided().end()) manager->AddUICache(key, it->second());
  }
}

}  // namespace ui
