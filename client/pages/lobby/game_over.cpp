/*
 * Fills the game-over screen from the session's player data and leads back to the lobby. Refresh
 * gets the result from ResultOf, shows one of three banners, lights the trophies and starts a
 * tween that calls ShowTotal until the balance is reached. It reads the data when it runs and does
 * not follow later changes, so the session must hold the game's final figures before the page is
 * opened.
 */
#include "client/pages/lobby/game_over.h"

#include <cmath>

#include <fmt/format.h>

#include "client/foundation/loom.h"
#include "client/pages/lobby/page_type.h"
#include "client/session/data_manager.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_services.h"
#include "client/ui/ui_widgets.h"
#include "engine/core/free_heap.h"
#include "engine/core/game_object.h"
#include "engine/tween/tweens.h"
#include "engine/tween/value_tweens.h"
#include "engine/ui/button.h"
#include "wire/game_rules.h"

namespace lobby {
namespace {

void SetShown(engine::GameObject* go, bool shown) {
  if (go) go->SetActive(shown);
}

}  // namespace

std::vector<ui::WidgetBinding> GameOver::Widgets() {
  return {{"_img_ret_win", &img_ret_win},
          {"_img_ret_fail", &img_ret_fail},
          {"_img_ret_end", &img_ret_end},
          {"bg/_txt_rounds", &txt_rounds},
          {"bg/_block_star", &block_star},
          {"bg/_txt_wins", &txt_wins},
          {"bg/_txt_points_earned", &txt_points_earned},
          {"bg/points_pill/_txt_points_total", &txt_points_total},
          {"bg/_bt_back", &bt_back}};
}

void GameOver::Init() {
  ui::AddClickListener(bt_back, [this] { OnBack(); });
}

void GameOver::RemoveEvent() {
  if (!bt_back) return;
  if (auto* b = bt_back->GetComponent<engine::Button>()) b->onClick().RemoveAllListeners();
}

GameOver::Result GameOver::ResultOf(std::uint32_t health, std::uint32_t wins) {
  // Health is tested first, so a player with 0 health and enough wins for a victory still gets a
  // defeat.
  if (health == 0) return Result::Defeat;
  return wins >= wire::kWinsToWin ? Result::Victory : Result::Finished;
}

void GameOver::Refresh(const std::any&) {
  const auto& data = *session::DataManager::Instance()->playerData;
  const PlayerInfo& info = data.playerInfo;
  const Result result = ResultOf(info.health(), info.wins());
  SetShown(img_ret_win, result == Result::Victory);
  SetShown(img_ret_fail, result == Result::Defeat);
  SetShown(img_ret_end, result == Result::Finished);
  ui::SetLabel(txt_rounds, std::to_string(info.round()));
  ui::SetLabel(txt_wins, fmt::format("{}/{}", info.wins(), wire::kWinsToWin));
  // The view numbers its trophies from 1. With 4 wins, item_1 to item_4 light up; wins beyond
  // kIcons light all of them and only the text shows the higher number.
  for (int k = 1; k <= kIcons; ++k) {
    auto* icon = block_star ? block_star->Find(fmt::format("item_{}/select", k)) : nullptr;
    SetShown(icon, static_cast<std::uint32_t>(k) <= info.wins());
  }
  const std::uint32_t now = data.charSkins.points();
  // The points are unsigned, so the start is capped at the current balance. From 120 to 150 the
  // game earned +30; if the balance had fallen from 120 to 100, the result is +0 instead of a huge
  // wrapped number.
  const std::uint32_t start = std::min(data.pointsAtGameStart, now);
  ui::SetLabel(txt_points_earned, fmt::format("+{}", now - start));
  // The balance counts up from the game's start to what the server holds now.
  engine::tween::Tweens::Kill(this);
  // Draws the start value at once, so the label does not show an old total until the tween's first
  // step. The kill before it stops a count from an earlier refresh, which would otherwise write to
  // the same label.
  ShowTotal(static_cast<float>(start));
  // SetTarget gives the tween the key that Kill(this) looks for. SetLink ties it to the view,
  // since its callback writes to a label of that view.
  engine::tween::FloatTo(static_cast<float>(start), static_cast<float>(now), kCountUpSeconds,
                         [this](float v) { ShowTotal(v); })
      .SetTarget(this)
      .SetLink(gameObject);
}

void GameOver::ShowTotal(float points) {
  // The tween passes fractions, and rounding to the nearest whole number shows 134.6 as 135.
  ui::SetLabel(txt_points_total, std::to_string(static_cast<long long>(std::lround(points))));
}

void GameOver::OnBack() {
  ui::PlaySoundEffect("anniu_button");
  auto* manager = ui::UIManager::Instance();
  manager->ClosePage(ui::UIPanleName::game_over);
  // Must come before the main page is opened: it leaves that page alone on the back-stack, whereas
  // clearing afterwards would remove it too.
  manager->ClearUIQueue();
  manager->OpenPage(ui::UIPanleName::game_main, PageType::gamemain);
  // Next frame, once the game's pages are destroyed.
  foundation::Loom::In([] { engine::ReturnFreeHeap(); });
}

}  // namespace lobby
