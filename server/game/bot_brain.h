#pragma once

#include <random>

#include "server/game/player_state.h"
#include "server/game/recruit.h"

namespace pawarena::server::game {

// A server-side player: merges pairs, buys what fits, feeds goods to the strongest pet,
// swaps a weak pet for a better offer, rolls while money is left, freezes what it cannot
// afford and puts its toughest pets in front. Never waits on anything.
class BotBrain {
 public:
  static void PlayTurn(Recruit& recruit, PlayerState& p, std::mt19937_64& rng);
};

}  // namespace pawarena::server::game
