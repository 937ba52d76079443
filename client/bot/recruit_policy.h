#pragma once

#include <cstdint>
#include <map>
#include <random>

namespace bot {

// What the recruit page shows, as the bot reads it: slot number -> kind (pet or goods id).
struct RecruitView {
  std::uint32_t coins = 0;
  std::map<std::uint32_t, std::uint32_t> army;  // 1..5
  std::map<std::uint32_t, std::uint32_t> shop;  // 1..5
  std::map<std::uint32_t, std::uint32_t> food;  // 1..2
  // An offer's marker is lit (a freeze keeps it): a tap on an army pet would buy it, not select it.
  bool offerHeld = false;
};

// One thing a player does on the recruit page.
struct RecruitAction {
  enum class Kind { Buy, UseGoods, Merge, Sell, Roll, Freeze, EndTurn };
  Kind kind = Kind::EndTurn;
  std::uint32_t from = 0;  // the shop, goods or army slot taken
  std::uint32_t to = 0;    // the army slot dropped on
};

// A plain player: buys while it has coins and room (merging into a pet of the same kind first),
// feeds goods to a pet now and then, sells or freezes once in a while, rolls when the shop has
// nothing it can place, and ends the turn. It knows no price: below `cheapest` coins it stops
// asking, and the server refuses whatever it cannot afford.
class RecruitPolicy {
 public:
  explicit RecruitPolicy(std::uint64_t seed) : random_(seed) {}

  // The next action for this view; `actionsThisTurn` bounds a turn so it always ends.
  RecruitAction Next(const RecruitView& view, int actionsThisTurn);

  static constexpr std::uint32_t cheapest = 3;
  static constexpr int kMaxActionsPerTurn = 12;

 private:
  bool Chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(random_) < percent; }

  std::mt19937_64 random_;
};

}  // namespace bot
