/*
 * Connects the battle page to the page registry and lists the view paths its slots depend on. The
 * list holds the widgets inside one item view, then the numbered items of the three rows.
 */
#include "client/pages/recruit/recruit_pages.h"

#include <memory>
#include <string>
#include <vector>

#include "client/pages/recruit/game_battle.h"
#include "client/ui/ui_panle_name.h"

namespace recruit {

std::vector<std::string> SlotViewPaths() {
  std::vector<std::string> lines;
  for (const char* path :
       {"_item_hover", "_item_select", "_item_freeze", "_txt_attack", "_txt_health", "_txt_tmp", "_img_icon",
        "_img_icon/_fix_hat", "_img_icon/_fix_hat/_img_hat", "_img_quality", "_img_buff", "_item_exp",
        "_item_exp/_img_exp", "_item_exp/_img_lv", "effect_cut", "icon_atk", "icon_health"}) {
    lines.push_back(std::string("UI/item_game ") + path);
  }
  for (const char* row : {"_block_army", "_block_shop", "_block_food"}) {
    // The goods row has two slots and the others five. The conversion to std::string makes this
    // compare text, not pointers.
    for (int k = 1; k <= (std::string(row) == "_block_food" ? 2 : 5); ++k) {
      lines.push_back(std::string("UI/game_battle ") + row + "/item" + std::to_string(k));
    }
  }
  return lines;
}

void ProvideRecruitPages() {
  ui::UIPanleName::Provide(ui::UIPanleName::game_battle, [] { return std::make_unique<GameBattle>(); });
}

}  // namespace recruit
