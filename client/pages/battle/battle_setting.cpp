/*
 * Runs the menu over the battle: a click on its root object closes it, going back asks for
 * confirmation and then closes the battle page with the menu, and giving up is handed to the
 * shared dialog. The give-up button closes nothing itself; the menu stays until the kGameGivenUp
 * event arrives.
 */
#include "client/pages/battle/battle_setting.h"

#include "client/pages/common/confirm.h"
#include "client/pages/common/give_up.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_services.h"
#include "client/ui/ui_widgets.h"
#include "client/ui/zo_trigger.h"
#include "engine/ui/button.h"

namespace battle {

std::vector<ui::WidgetBinding> BattleSetting::Widgets() { return {{"_bt_back", &bt_back}, {"_bt_giveup", &bt_giveup}}; }

void BattleSetting::Init() {
  ui::ZoTrigger::Click(gameObject, [](engine::PointerEventData&) {
    ui::UIManager::Instance()->ClosePage(ui::UIPanleName::battle_setting);
  });
  ui::AddClickListener(bt_back, [this] { OnBackClick(); });
  ui::AddClickListener(bt_giveup, [this] { OnGiveUp(); });
}

void BattleSetting::InitEvent() {
  uievents[common::kGameGivenUp] = foundation::EventDispatcher(this, &BattleSetting::OnGameGivenUp);
}

void BattleSetting::RemoveEvent() {}

void BattleSetting::OnBackClick() {
  ui::PlaySoundEffect("anniu_button");
  // The callback captures nothing and names the pages to the manager, so it does not depend on
  // this object when the answer comes.
  common::Confirm("返回会保留当前回合数据，确定要返回吗", [] {
    auto* manager = ui::UIManager::Instance();
    manager->ClosePage(ui::UIPanleName::battle_main);
    manager->ClosePage(ui::UIPanleName::battle_setting);
  });
}

void BattleSetting::OnGiveUp() {
  ui::PlaySoundEffect("anniu_button");
  common::AskGiveUp();
}

void BattleSetting::OnGameGivenUp(foundation::EventParams) {
  ui::UIManager::Instance()->ClosePage(ui::UIPanleName::battle_setting);
}

}  // namespace battle
