/*
 * Fills the bar by time alone, not by loading progress, and closes the screen through the manager
 * when full.
 */
#include "client/ui/game_loading.h"

#include "client/ui/ui_manager.h"
#include "client/ui/ui_widgets.h"
#include "engine/core/log.h"
#include "engine/tween/value_tweens.h"

namespace ui {

void GameLoading::Init() { SetSliderValue(slider, 0); }

void GameLoading::OnShow() {
  // A fill left from an earlier showing would also write the slider and close this showing too
  // early.
  fill_.Kill();
  fill_ = engine::tween::FloatTo(0, 1, kFillSeconds, [this](float value) { SetSliderValue(slider, value); })
              .SetEase(engine::tween::Ease::Linear)
              .SetLink(gameObject)
              .OnComplete([] { UIManager::Instance()->CloseGameLoading(); });
}

void GameLoading::OnHide() { engine::Log::Info("GameLoad OnHide"); }

}  // namespace ui
