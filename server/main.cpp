/*
 * Starts the reference server: reads the options, loads the game tables, then either simulates
 * games and exits or runs the game server and the HTTP listener until a signal stops them. The
 * store service ties the two together, since it answers over HTTP and its public key goes to the
 * game server for checking login tokens. Set-up runs in a fixed order, and each step that fails
 * ends the program with 1 before the next one starts.
 */
#include <CLI/CLI.hpp>

#include <pthread.h>

#include <csignal>
#include <iostream>
#include <memory>

#include "server/game/game_data.h"
#include "server/game/record_file.h"
#include "server/game/simulation.h"
#include "server/game_server.h"
#include "server/http_listener.h"
#include "server/server_log.h"
#include "server/store_service.h"

using namespace pawarena::server;

int main(int argc, char** argv) {
  CLI::App app{"pawarena-server: the reference game server"};
  GameServerOptions game;
  HttpListenerOptions http;
  std::string tables_dir = PAWARENA_DEFAULT_TABLES_DIR;
  std::string server_config = PAWARENA_DEFAULT_SERVER_CONFIG;
  std::string content_dir;
  std::string record_dir;
  uint32_t simulate = 0;
  double round_time = 60, match_window = 15, play_end_timeout = 90;
  bool quiet = false;
  std::string store_verify_key;

  app.add_option("--host", game.host, "address both listeners bind to")->capture_default_str();
  app.add_option("--game-port", game.port, "game protocol port (0: any free port)")->capture_default_str();
  app.add_option("--http-port", http.port, "HTTP port (0: any free port)")->capture_default_str();
  std::string data_dir = "server-data";
  app.add_option("--data-dir", data_dir, "folder of the account database")->capture_default_str();
  app.add_option("--database", game.database,
                 "account store: sqlite:PATH or postgresql://USER@HOST/DATABASE (default: SQLite in the data folder)");
  app.add_option("--database-pool", game.database_pool, "PostgreSQL connections at most")->capture_default_str();
  app.add_option("--new-accounts-per-minute", game.new_accounts_per_minute,
                 "new accounts one address may create a minute (0: no limit)")
      ->capture_default_str();
  app.add_option("--content-dir", content_dir, "folder served over HTTP");
  app.add_option("--server-config", server_config, "file served as /ServerConfig.json")->capture_default_str();
  app.add_option("--tables-dir", tables_dir, "folder of the binary table files")->capture_default_str();
  app.add_flag("--admin", http.admin, "enable the fault-injection endpoints (loopback only)");
  app.add_option("--seed", game.room.seed, "seed of the games' random choices")->capture_default_str();
  app.add_option("--record-dir", record_dir, "write every battle's BattleInfo and BattleCmds as JSON here");
  app.add_option("--simulate", simulate, "run N games of 8 bots without the network, print a summary, exit");
  app.add_option("--round-time", round_time, "seconds of a recruit phase")->capture_default_str();
  app.add_option("--match-window", match_window, "seconds a match gathers players")->capture_default_str();
  app.add_option("--play-end-timeout", play_end_timeout, "seconds to wait for the battle replays")
      ->capture_default_str();
  app.add_option("--max-connections", game.max_connections, "connections beyond this are closed at once")
      ->capture_default_str();
  app.add_option("--max-pre-login-per-address", game.max_before_login_per_address,
                 "connections from one address not logged in yet beyond this are closed at once")
      ->capture_default_str();
  app.add_option("--http-connections-per-address", http.limits.max_connections_per_address,
                 "HTTP connections one address may hold at once (a fleet of local clients needs more)")
      ->capture_default_str();
  app.add_option("--store-verify-key", store_verify_key,
                 "the store's verifying key (64 hex digits) when its tokens come from another server's store");
  app.add_flag("--quiet", quiet, "no log lines");
  // Returns from main on a bad option and also after --help, so nothing below runs then.
  CLI11_PARSE(app, argc, argv);

  SetLogQuiet(quiet);
  // Options take fractions of a second: 0.3 becomes 300 ms, and anything finer than a millisecond
  // is cut off.
  auto seconds = [](double s) { return std::chrono::milliseconds(static_cast<int64_t>(s * 1000)); };
  game.data_dir = data_dir;
  game.room.round_time = seconds(round_time);
  game.room.play_end_timeout = seconds(play_end_timeout);
  game.match_window = seconds(match_window);
  if (!record_dir.empty()) {
    // A folder for this run under the one given; without it the program ends instead of playing
    // unrecorded.
    game.room.record_dir = game::NewRecordRunFolder(record_dir);
    if (!game.room.record_dir) return 1;
  }

  std::shared_ptr<const game::GameData> data;
  // Loaded before the choice below because simulated and networked games use the same tables.
  try {
    data = game::GameData::Load(tables_dir, ".bytes");
  } catch (const game::GameDataError& e) {
    std::cerr << "pawarena-server: " << e.what() << "\n";
    return 1;
  }
  // For each of the two types, takes the first id in the table that differs from the built-in
  // default. Once it is set, the comparison with the default fails and later entries are passed
  // over.
  for (const auto& c : data->cosmetics) {
    if (c.type == 1 && game.starter.background == StarterCosmetics{}.background) game.starter.background = c.id;
    if (c.type == 2 && game.starter.hat == StarterCosmetics{}.hat) game.starter.hat = c.id;
  }

  // Leaves before any signal, store or port is set up, so a simulation can run beside a live
  // server.
  if (simulate > 0) {
    SetLogQuiet(true);
    game::PrintSummary(game::SimulateGames(data, simulate, game.room.seed, game.room), game.room.seed, std::cout);
    return 0;
  }

  // Blocked before any thread starts, so only the wait below takes them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  // The store's service answers on the HTTP side; its key signs what the game server verifies.
  std::unique_ptr<StoreService> store;
  try {
    store = std::make_unique<StoreService>(StoreServiceOptions{.data_dir = data_dir});
  } catch (const StoreServiceError& e) {
    std::cerr << "pawarena-server: " << e.what() << "\n";
    return 1;
  }
  // The server's own store is the normal source of tokens. With --store-verify-key, KeyFromHex
  // writes the other store's key over this one in place, and text that is not a full key ends the
  // program.
  game.token_key = store->public_key();
  if (!store_verify_key.empty() && !KeyFromHex(store_verify_key, game.token_key->data(), game.token_key->size())) {
    std::cerr << "pawarena-server: --store-verify-key needs 64 hex digits\n";
    return 1;
  }

  // Declared after the store and before the listener, so on return from main the listener is
  // destroyed first, then this server, then the store.
  GameServer server(game, data);
  if (!server.Start()) return 1;
  http.host = game.host;
  http.admin_token_file = std::filesystem::path(data_dir) / "admin_token";
  http.server_config = server_config;
  if (!content_dir.empty()) http.content_dir = content_dir;
  AdminHooks hooks;
  // The hooks hold a reference to the server, so the listener that calls them must not outlive it.
  hooks.drop = [&server](const std::string& account) { return server.Drop(account); };
  hooks.mute = [&server](const std::string& account, int s) { return server.Mute(account, s); };
  hooks.metrics = [&server] { return server.Metrics(); };
  HttpListener listener(http, hooks);
  // The store's routes are added before the listener starts taking requests.
  store->ServeOn(listener);
  if (!listener.Start()) return 1;
  // Scripts read the ports from this line.
  std::cout << "pawarena-server ready game-port " << server.port() << " http-port " << listener.port() << std::endl;

  int signal_number = 0;
  // The main thread sleeps here while others do the work. A signal that came during start-up was
  // held back by the mask and is taken now.
  sigwait(&stop_signals, &signal_number);
  // HTTP stops first, because its hooks call into the game server.
  listener.Stop();
  server.Stop();
  return 0;
}
