#include "client/pages/battle/battle_pages.h"

#include <memory>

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

}  // namespace battle
