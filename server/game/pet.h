#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "wire/game_rules.h"

namespace pawarena::server::game {

// A pet of an army (or a pet offer of the shop). `atk` and `health` are its lasting values;
// the temporary ones last until the end of the round.
struct Pet {
  std::string guid;
  uint32_t kind = 0;
  std::string name;
  int32_t atk = 0;
  int32_t health = 0;
  int32_t tmp_atk = 0;
  int32_t tmp_health = 0;
  uint32_t level = 1;
  uint32_t exp = 0;    // toward the next level
  uint32_t skill = 0;  // goods whose effect the pet carries
  int32_t shield_num = 0;
  int32_t shield_times = 0;
  int32_t immune = 0;  // hits ignored in the next battle

  int32_t shown_atk() const { return std::max(0, atk + tmp_atk); }
  int32_t shown_health() const { return std::max(0, health + tmp_health); }
};

// Slots 1 to 5; index 0 stays empty.
using Army = std::array<std::optional<Pet>, 6>;

using wire::kArmySlots;
inline constexpr uint32_t kShopPetSlots = 5;
inline constexpr uint32_t kShopGoodsSlots = 2;
inline constexpr uint32_t kMaxLevel = 3;

}  // namespace pawarena::server::game
