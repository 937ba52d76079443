// One whole game played by the real client in bot mode, headless with a fixed step, against the
// reference server on loopback with seven of its bots. The client runs on one core; the figures
// are its wall time from the match to the end of the game and the processor time it used. The
// server decides a round as soon as the one player ends the turn, so no recruit window is waited.
// A second benchmark reads the client's resident memory over 100 games in a row.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/client_process.h"
#include "server/game/game_data.h"
#include "server/game_server.h"
#include "server/local_store_service.h"
#include "server/server_log.h"

namespace {

using namespace pawarena::server;

struct Game {
  double wallSeconds = 0;  // from the match's first round to the game-over line
  double cpuSeconds = 0;   // the client's user and system time over its whole run
  double rounds = 0;
};

// While it lives, the calling thread runs on one core only (the lowest it may use), so a process
// started meanwhile inherits that; the server's thread keeps its own mask.
class OneCore {
 public:
  OneCore() {
    CPU_ZERO(&before_);
    sched_getaffinity(0, sizeof before_, &before_);
    int core = 0;
    while (core < CPU_SETSIZE && !CPU_ISSET(core, &before_)) ++core;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    sched_setaffinity(0, sizeof one, &one);
  }
  ~OneCore() { sched_setaffinity(0, sizeof before_, &before_); }
  OneCore(const OneCore&) = delete;
  OneCore& operator=(const OneCore&) = delete;

 private:
  cpu_set_t before_;
};

std::optional<Game> PlayOnce(const std::vector<std::string>& args) {
  std::optional<bench::ClientProcess> client;
  {
    OneCore pin;
    client.emplace(args);
  }
  auto firstRound = client->WaitFor("bot: round 1:");
  auto over = firstRound ? client->WaitFor("bot: game 1 over after ") : std::nullopt;
  if (!over) return std::nullopt;
  const double rounds = std::atof(client->RestOfLine().c_str());
  rusage usage{};
  if (!client->Reap(&usage)) return std::nullopt;  // --bot-games 1: it quits by itself
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return Game{std::chrono::duration<double>(*over - *firstRound).count(),
              seconds(usage.ru_utime) + seconds(usage.ru_stime), rounds};
}

// A temporary folder and a game server on loopback that fills a match with its bots at once.
std::filesystem::path BenchFolder(const std::string& prefix) {
  return std::filesystem::temp_directory_path() / (prefix + std::to_string(std::random_device{}()));
}

GameServerOptions QuickMatchServer(const std::filesystem::path& dir, LocalStoreService& store) {
  GameServerOptions options;
  options.token_key = store.service().public_key();
  options.port = 0;
  options.data_dir = dir / "server";
  options.match_window = std::chrono::milliseconds(200);
  options.room.round_time = std::chrono::seconds(30);
  return options;
}

// The store's service and a quick-match game server in a temporary folder, gone with it.
struct QuickMatch {
  explicit QuickMatch(const std::string& prefix)
      : dir(BenchFolder(prefix)),
        server(QuickMatchServer(dir, store), game::GameData::Load(PAWARENA_BENCH_TABLES_DIR, ".bytes")) {}
  ~QuickMatch() {
    server.Stop();
    std::filesystem::remove_all(dir);
  }
  std::vector<std::string> ClientArgs(bench::ConfigServer& config, const std::string& account) {
    std::vector<std::string> args = bench::LocalClientArgs(config, dir / "client", server.port(), account);
    args.insert(args.end(), {"--store-url", store.url()});
    return args;
  }

  std::filesystem::path dir;
  LocalStoreService store;
  GameServer server;
};

void BM_BotGame(benchmark::State& state) {
  SetLogQuiet(true);
  QuickMatch match("pawarena-bench-bot-");
  if (!match.server.Start()) {
    state.SkipWithError("server did not start");
    return;
  }
  bench::ConfigServer config;
  const std::vector<std::string> common = match.ClientArgs(config, "bench-bot");
  std::vector<Game> games;
  int seed = 1;
  for (auto _ : state) {
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--fixed-dt", "0.016", "--bot", "--bot-seed", std::to_string(seed++), "--bot-games", "1"});
    auto game = PlayOnce(args);
    if (!game) {
      state.SkipWithError("the bot did not finish its game");
      break;
    }
    state.SetIterationTime(game->wallSeconds);
    games.push_back(*game);
  }
  if (!games.empty()) {
    auto median = [&](auto field) {
      std::vector<double> v;
      for (const Game& g : games) v.push_back(g.*field);
      std::sort(v.begin(), v.end());
      return std::pair{v[v.size() / 2], v.back()};
    };
    const auto [wall, wallMax] = median(&Game::wallSeconds);
    const auto [cpu, cpuMax] = median(&Game::cpuSeconds);
    const auto [rounds, roundsMax] = median(&Game::rounds);
    std::printf("bot game on one core, %zu games of median %.0f rounds (max %.0f): wall from the first round to game over median %.2f s (max %.2f); "
                "client processor time median %.2f s (max %.2f)\n",
                games.size(), rounds, roundsMax, wall, wallMax, cpu, cpuMax);
  }
}

BENCHMARK(BM_BotGame)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);

// One client playing 100 games in a row: its resident memory as each game's end is logged.
// What a game leaves behind shows as growth from the 2nd game (the first warms caches up).
void BM_BotMemoryAcrossGames(benchmark::State& state) {
  SetLogQuiet(true);
  QuickMatch match("pawarena-bench-memory-");
  if (!match.server.Start()) {
    state.SkipWithError("server did not start");
    return;
  }
  bench::ConfigServer config;
  std::vector<std::string> args = match.ClientArgs(config, "bench-memory");
  args.insert(args.end(), {"--fixed-dt", "0.016", "--bot", "--bot-seed", "1", "--bot-games", "0"});
  constexpr int kGames = 100;
  std::vector<long> resident(kGames + 1, 0);
  for (auto _ : state) {
    bench::ClientProcess client(args);
    for (int game = 1; game <= kGames; ++game) {
      if (!client.WaitFor("bot: game " + std::to_string(game) + " over ")) {
        state.SkipWithError("the bot stopped before its 100th game");
        break;
      }
      resident[game] = bench::ResidentKiB(client.pid());
    }
  }
  state.counters["rss_game2_kb"] = static_cast<double>(resident[2]);
  state.counters["rss_game50_kb"] = static_cast<double>(resident[50]);
  state.counters["rss_game100_kb"] = static_cast<double>(resident[kGames]);
  state.counters["growth_2_to_100_kb"] = static_cast<double>(resident[kGames] - resident[2]);
}

BENCHMARK(BM_BotMemoryAcrossGames)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
