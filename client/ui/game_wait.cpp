/*
 * Writes a log line when the wait mask is hidden.
 */
#include "client/ui/game_wait.h"

#include "engine/core/log.h"

namespace ui {

void GameWait::OnHide() { engine::Log::Info("WaitPage OnHide"); }

}  // namespace ui
