#include "client/ui/ui_panle_name.h"

#include <memory>

#include "client/ui/comm_alert.h"
#include "client/ui/game_loading.h"
#include "client/ui/game_wait.h"
#include "client/ui/notice.h"
#include "client/ui/privacy_panel.h"
#include "client/ui/ui_manager.h"

namespace ui {

void UIPanleName::Init() {
  auto* manager = UIManager::Instance();
  manager->AddUICache(comm_mask, std::make_unique<GameWait>());
  manager->AddUICache(comm_alert, std::make_unique<CommAlert>());
  manager->AddUICache(game_loading, std::make_unique<GameLoading>());
  manager->AddUICache(notice, std::make_unique<Notice>());
  manager->AddUICache(privacy_panel, std::make_unique<PrivacyPanel>());
}

}  // namespace ui
