/*
 * Keeps a table of page factories by key and, at Init, turns it into pages registered with
 * UIManager. Page groups put their factories in first; Init then fills in this layer's defaults,
 * creates the pages in key-list order and compares the table with the list in both directions.
 * Mismatches are collected, logged together and, under strict start, thrown.
 */
#include "client/ui/ui_panle_name.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

#include "client/ui/comm_alert.h"
#include "client/ui/game_loading.h"
#include "client/ui/game_wait.h"
#include "client/ui/notice.h"
#include "client/ui/privacy_panel.h"
#include "client/ui/ui_manager.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reset_registry.h"

namespace ui {

namespace {

// Built on first use, so it is ready even for a call made during static initialisation.
std::map<std::string, UIPanleName::PageFactory>& Provided() {
  static std::map<std::string, UIPanleName::PageFactory> factories;
  return factories;
}

// Without this, factories of an earlier run would stay and win over those provided in the next
// one.
const engine::ResetOnShutdown resetProvisions{"ui.UIPanleName", [] { Provided().clear(); }};

bool Contains(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

// A later factory for a taken key is dropped without a message. An empty factory is accepted here
// but throws std::bad_function_call when Init calls it.
void UIPanleName::Provide(const std::string& key, PageFactory factory) {
  Provided().try_emplace(key, std::move(factory));
}

// Returns copies sorted by key text, not in registration order.
std::vector<std::pair<std::string, UIPanleName::PageFactory>> UIPanleName::Provisions() {
  return {Provided().begin(), Provided().end()};
}

// A new key constant must be listed here too, or Init reports its page as a fault.
const std::vector<std::string>& UIPanleName::Keys() {
  static const std::vector<std::string> keys = {
      game_login,         comm_mask,    game_main,   game_bg,        game_hat,      comm_alert,
      game_setting,       game_battle,  battle_main, battle_setting, battle_settle, versus_panel,
      versus_match_panel, game_loading, reconnect,   notice,         privacy_panel, game_over,
      settings_panel,
  };
  return keys;
}

// A group that builds one of these pages takes its key off this list in the same change.
const std::vector<std::string>& UIPanleName::NotBuiltYet() {
  static const std::vector<std::string> keys = {};
  return keys;
}

void UIPanleName::ProvideOwnPages() {
  Provide(comm_mask, [] { return std::make_unique<GameWait>(); });
  Provide(comm_alert, [] { return std::make_unique<CommAlert>(); });
  Provide(game_loading, [] { return std::make_unique<GameLoading>(); });
  Provide(notice, [] { return std::make_unique<Notice>(); });
  Provide(privacy_panel, [] { return std::make_unique<PrivacyPanel>(); });
}

// Faults do not stop the loop: pages that have a factory are registered even when Init throws at
// the end.
void UIPanleName::Init() {
  // Unless something was provided in their place.
  ProvideOwnPages();

  std::vector<std::string> faults;
  auto* manager = UIManager::Instance();
  for (const auto& key : Keys()) {
    auto it = Provided().find(key);
    if (it != Provided().end()) {
      manager->AddUICache(key, it->second());
    } else if (!Contains(NotBuiltYet(), key)) {
      faults.push_back("no page group provides the page " + key +
                       " (is the group's provision call in pages::ProvideAllPages?)");
    }
  }
  // Catches a mistyped or unlisted key, whose factory the loop above never calls.
  for (const auto& [key, factory] : Provided()) {
    if (!Contains(Keys(), key)) faults.push_back("the page " + key + " is provided but its key is not in UIPanleName");
  }
  for (const auto& fault : faults) engine::Log::Error("UIPanleName: {}", fault);
  // The exception carries only the first fault, which is why all of them are logged before it.
  if (!faults.empty() && engine::Application::strictStart()) throw std::logic_error("UIPanleName: " + faults.front());
}

}  // namespace ui
