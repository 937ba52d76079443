/*
 * Holds the process-wide set of UI hooks, registers a reset that empties them, and skips the sound
 * while no player is set.
 */
#include "client/ui/ui_services.h"

#include "engine/core/reset_registry.h"

namespace ui {

UIServices& UIServices::Get() {
  static UIServices services;
  return services;
}

namespace {
const engine::ResetOnShutdown resetServices{"ui.UIServices", [] { UIServices::Get() = {}; }};
}  // namespace

void PlaySoundEffect(const std::string& clip) {
  if (auto& play = UIServices::Get().playEffect) play(clip);
}

}  // namespace ui
