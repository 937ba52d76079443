#include "client/pages/recruit/recruit_pages.h"

#include <memory>

#include "client/pages/recruit/game_battle.h"
#include "client/ui/ui_panle_name.h"

namespace recruit {

void ProvideRecruitPages() {
  ui::UIPanleName::Provide(ui::UIPanleName::game_battle, [] { return std::make_unique<GameBattle>(); });
}

}  // namespace recruit
