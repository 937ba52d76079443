/*
 * Ties the battle pages to their registry names by handing over one factory per page, which builds
 * a new page object whenever it is called. It also lists the view paths that are put together from
 * numbers at run time, so they can be checked without a member to bind them.
 */
#include "client/pages/battle/battle_pages.h"

#include <memory>

#include <fmt/format.h>

#include "client/pages/battle/battle_main.h"
#include "client/pages/battle/battle_setting.h"
#include "client/pages/battle/battle_settle.h"
#include "client/ui/ui_panle_name.h"

namespace battle {

void ProvideBattlePages() {
  using ui::UIPanleName;
  UIPanleName::Provide(UIPanleName::battle_main, [] { return std::make_unique<BattleMain>(); });
  UIPanleName::Provide(UIPanleName::battle_setting, [] { return std::make_unique<BattleSetting>(); });
  UIPanleName::Provide(UIPanleName::battle_settle, [] { return std::make_unique<BattleSettle>(); });
}

std::vector<std::string> PlaceholderViewPaths() {
  std::vector<std::string> lines;
  for (const char* side : {"center/_left", "center/_right"}) {
    for (int i = 1; i <= BattleMain::kSlots; ++i) lines.push_back(fmt::format("UI/battle_main {}/item_{}", side, i));
  }
  for (const char* icon : {"_bt_play/icon_play", "_bt_play/icon_pause", "_bt_fast/icon_fast"}) {
    lines.push_back(fmt::format("UI/battle_main {}", icon));
  }
  // Must match the names BattleSettle builds, from item_1 to item_kIcons; the first line is
  // "UI/battle_settle _block_star/item_1/select".
  for (const char* row : {"_block_star", "_block_health"}) {
    for (int k = 1; k <= BattleSettle::kIcons; ++k)
      lines.push_back(fmt::format("UI/battle_settle {}/item_{}/select", row, k));
  }
  return lines;
}

}  // namespace battle
