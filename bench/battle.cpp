// Battles simulated per second on one core (armies of 5 of the highest tier at level 3, with
// carried goods), and whole games of 8 bots per second.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "server/game/battle.h"
#include "server/game/game_data.h"
#include "server/game/simulation.h"

namespace {

using namespace pawarena::server::game;

std::shared_ptr<const GameData> Data() {
  // The static is initialised on the first call only, so both benchmarks share one load, and each
  // calls this before its timed loop to keep that cost out of the figures.
  static auto data = GameData::Load(PAWARENA_BENCH_TABLES_DIR, ".bytes");
  return data;
}

Army TopArmy(const GameData& data, const std::string& side) {
  std::vector<const PetKind*> pets;
  for (const auto& [id, k] : data.pets) {
    if (!k.summoned_only) pets.push_back(&k);
  }
  // The sort is stable, so pets of equal tier keep the order in which data.pets listed them.
  std::stable_sort(pets.begin(), pets.end(), [](const PetKind* a, const PetKind* b) { return a->tier > b->tier; });
  std::vector<uint32_t> carried;
  for (const auto& [id, g] : data.goods) {
    if (g.type == 3) carried.push_back(id);
  }
  Army army;
  // Slots count from 1 while pets counts from 0; the second bound leaves slots unfilled when fewer
  // than five pets qualify.
  for (uint32_t s = 1; s <= 5 && s <= pets.size(); ++s) {
    Pet p;
    // The side prefix keeps guids apart between the two otherwise identical armies: a1 to a5
    // against b1 to b5.
    p.guid = side + std::to_string(s);
    p.kind = pets[s - 1]->id;
    p.name = pets[s - 1]->name;
    p.level = 3;
    // Adds 5 but stops at 50, so 47 becomes 50, not 52.
    p.atk = std::min(50, pets[s - 1]->atk + 5);
    p.health = std::min(50, pets[s - 1]->health + 5);
    // Wraps round when goods are few: with three, slots 1 to 5 take indexes 1, 2, 0, 1, 2.
    if (!carried.empty()) p.skill = carried[s % carried.size()];
    army[s] = p;
  }
  return army;
}

void BM_Battle(benchmark::State& state) {
  auto data = Data();
  const Army a = TopArmy(*data, "a"), b = TopArmy(*data, "b");
  uint64_t seed = 1;
  size_t commands = 0;
  for (auto _ : state) {
    // The seed advances each iteration, so the mean covers differently seeded battles between the
    // same armies.
    BattleRecord r = Battle(*data, a, b, seed++, "s").Run();
    commands += r.command_count();
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["battles_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["commands_per_battle"] = static_cast<double>(commands) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Battle);

void BM_BotGame(benchmark::State& state) {
  auto data = Data();
  uint64_t seed = 1;
  for (auto _ : state) {
    auto games = SimulateGames(data, 1, seed++);
    benchmark::DoNotOptimize(games);
  }
  state.counters["games_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BotGame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
