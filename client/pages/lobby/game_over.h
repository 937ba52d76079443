#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/ui/ui_base.h"

namespace lobby {

// The game-over screen ("game.game_over"), opened by the last settlement: the result, the rounds
// played, the wins as trophies and the points the game earned counting up into the balance;
// its one button returns to the main page. Every figure is the server's, read from the session.
class GameOver : public ui::UIBase {
 public:
  GameOver() {
    uiPath = "UI/game_over";
    uiType = ui::UIType::Normal;
  }

  // The trophies of the view.
  static constexpr int kIcons = 10;
  static constexpr float kCountUpSeconds = 1;

  enum class Result { Victory, Defeat, Finished };

  engine::GameObject* img_ret_win = nullptr;
  engine::GameObject* img_ret_fail = nullptr;
  engine::GameObject* img_ret_end = nullptr;
  engine::GameObject* txt_rounds = nullptr;
  engine::GameObject* block_star = nullptr;
  engine::GameObject* txt_wins = nullptr;
  engine::GameObject* txt_points_earned = nullptr;
  engine::GameObject* txt_points_total = nullptr;
  engine::GameObject* bt_back = nullptr;

  std::vector<ui::WidgetBinding> Widgets() override;
  void Init() override;
  // The data is ignored.
  void Refresh(const std::any& data) override;
  void RemoveEvent() override;

  // Out of health: a defeat; at wire::kWinsToWin wins: a victory; otherwise the game ran out
  // (rounds, or the others left) with the player still standing.
  static Result ResultOf(std::uint32_t health, std::uint32_t wins);
  void OnBack();

 private:
  void ShowTotal(float points);
};

}  // namespace lobby
