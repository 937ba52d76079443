/*
 * Registers the recruit page's factory, and derives the widget paths from the shared widget table
 * and the page's own row traits, so the list follows a change to either.
 */
#include "client/pages/recruit/recruit_pages.h"

#include <memory>
#include <string>
#include <vector>

#include "client/pages/recruit/game_battle.h"
#include "client/pages/recruit/game_battle_slot.h"
#include "client/ui/ui_panle_name.h"

namespace recruit {

std::vector<std::string> SlotViewPaths() {
  std::vector<std::string> lines;
  for (const auto& entry : common::SlotBase::WidgetTable()) {
    lines.push_back(std::string(common::SlotBase::kViewPath) + " " + entry.path);
  }
  const GameBattle page;
  for (const auto* row : {&page.army, &page.shop, &page.food}) {
    // Placeholders count from 1: a row of three slots yields "/item1" to "/item3".
    for (int k = 1; k <= row->traits.slots; ++k) {
      lines.push_back(page.uiPath + " " + row->traits.block + "/item" + std::to_string(k));
    }
  }
  return lines;
}

void ProvideRecruitPages() {
  ui::UIPanleName::Provide(ui::UIPanleName::game_battle, [] { return std::make_unique<GameBattle>(); });
}

}  // namespace recruit
