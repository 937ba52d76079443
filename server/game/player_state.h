#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "server/game/pet.h"

namespace pawarena::server::game {

// A shop offer: a pet, or goods (then `pet.kind` is the goods id).
struct Offer {
  Pet pet;
  bool frozen = false;
};

inline constexpr uint32_t kStartHealth = 10;
using wire::kWinsToWin;
inline constexpr uint32_t kRoundCoins = 10;

// One player's side of a game.
struct PlayerState {
  std::string guid;
  std::string name;
  uint32_t coins = 0;
  uint32_t health = kStartHealth;
  uint32_t wins = 0;
  uint32_t round = 0;
  Army army;
  std::array<std::optional<Offer>, 6> shop;   // 1 to 5
  std::array<std::optional<Offer>, 3> goods;  // 1 and 2
  bool turn_ended = false;
  // Left by abilities: until the end of the turn, or for the next turn.
  uint32_t free_rolls = 0;
  int32_t pet_discount = 0;
  int32_t goods_discount = 0;
  uint32_t coins_next_turn = 0;

  bool out() const { return health == 0; }
  bool won() const { return wins >= kWinsToWin; }
  size_t army_size() const {
    size_t n = 0;
    for (const auto& p : army) n += p.has_value();
    return n;
  }
};

}  // namespace pawarena::server::game
