/*
 * Binds five component types, one of them from the tween code, to the string names the registry
 * knows them by.
 */
#include "client/ui/ui_components.h"

#include "client/ui/count_down_time.h"
#include "client/ui/float_tip.h"
#include "client/ui/ui_on_destroy.h"
#include "client/ui/zo_event_trigger.h"
#include "engine/tween/press_scale.h"
#include "engine/view/component_registry.h"

namespace ui {

void RegisterUIComponents() {
  // FloatTip stands for the whole batch: it is registered first, so a repeated call stops here.
  if (engine::ComponentRegistry::Has("FloatTip")) return;
  engine::ComponentRegistry::Register<FloatTip>("FloatTip");
  engine::ComponentRegistry::Register<CountDownTime>("CountDownTime");
  engine::ComponentRegistry::Register<ZoEventTrigger>("ZoEventTrigger");
  engine::ComponentRegistry::Register<UIOnDestroy>("UIOnDestroy");
  engine::ComponentRegistry::Register<engine::tween::PressScale>("PressScale");
}

}  // namespace ui
