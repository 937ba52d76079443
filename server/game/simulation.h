#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "server/game/game_data.h"
#include "server/game/game_room.h"

namespace pawarena::server::game {

// Games of 8 bots on virtual time, without the network.
std::vector<GameSummary> SimulateGames(std::shared_ptr<const GameData> data, uint32_t games, uint64_t seed,
                                       const RoomOptions& options = {});
void PrintSummary(const std::vector<GameSummary>& games, uint64_t seed, std::ostream& out);

}  // namespace pawarena::server::game
