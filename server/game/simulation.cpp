/*
 * Plays whole games of eight bots, one after another, and prints their results. Each game gets a
 * scheduler and a room of its own, and the loop steps the scheduler until the room's finished hook
 * fires. The summaries are collected in game order, and PrintSummary turns them into one line per
 * game and a total.
 */
#include "server/game/simulation.h"

#include <fmt/format.h>

namespace pawarena::server::game {

std::vector<GameSummary> SimulateGames(std::shared_ptr<const GameData> data, uint32_t games, uint64_t seed,
                                       const RoomOptions& base) {
  std::vector<GameSummary> out;
  for (uint32_t g = 0; g < games; ++g) {
    VirtualScheduler scheduler;
    RoomOptions options = base;
    // With seed 100 the rooms 1, 2 and 3 get the seeds 101, 102 and 103.
    options.seed = seed + g + 1;
    std::vector<SeatInfo> seats;
    for (int n = 1; n <= 8; ++n) seats.push_back({"", "机器人" + std::to_string(n)});
    bool finished = false;
    GameRoom::Hooks hooks;
    hooks.finished = [&] { finished = true; };
    GameRoom room(g + 1, data, scheduler, options, std::move(seats), hooks);
    room.Start();
    // Steps by one so that the flag is looked at between steps; a return other than 1 ends the
    // loop too.
    while (!finished && scheduler.RunAll(1) == 1) {}
    out.push_back(room.summary());
  }
  return out;
}

void PrintSummary(const std::vector<GameSummary>& games, uint64_t seed, std::ostream& out) {
  uint64_t battles = 0, commands = 0, rounds = 0;
  for (size_t i = 0; i < games.size(); ++i) {
    const GameSummary& g = games[i];
    std::string winners;
    for (const auto& w : g.winners) winners += (winners.empty() ? "" : ",") + w;
    out << fmt::format("game {}: rounds {} battles {} commands/battle {:.1f} winners {}\n", i + 1, g.rounds, g.battles,
                       g.battles ? static_cast<double>(g.commands) / g.battles : 0.0, winners);
    battles += g.battles;
    commands += g.commands;
    rounds += g.rounds;
  }
  out << fmt::format("seed {}: {} games, {} rounds, {} battles, {:.1f} commands per battle\n", seed, games.size(),
                     rounds, battles, battles ? static_cast<double>(commands) / battles : 0.0);
}

}  // namespace pawarena::server::game
