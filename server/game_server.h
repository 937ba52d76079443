#pragma once

#include <asio.hpp>

#include <chrono>
#include <deque>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>

#include "server/account_store.h"
#include "server/asio_scheduler.h"
#include "server/connection.h"
#include "server/game/game_data.h"
#include "server/game/game_room.h"
#include "server/held_frames.h"
#include "server/matchmaker.h"
#include "server/store_token.h"
#include "server/token_gate.h"
#include "server/new_account_limiter.h"
#include "server/server_metrics.h"
#include "wire/error_code.h"

namespace pawarena::server {

using wire::ErrorCode;

struct GameServerOptions {
  std::string host = "127.0.0.1";
  uint16_t port = 15521;  // 0 picks a free port
  std::filesystem::path data_dir = "server-data";
  // The account store: "sqlite:PATH", "postgresql://..."; empty: SQLite in data_dir.
  std::string database;
  size_t database_pool = 8;  // PostgreSQL connections, and the threads that use them
  std::chrono::milliseconds database_wait{2'000};
  uint32_t new_accounts_per_minute = 20;  // from one address; 0: no limit
  std::chrono::milliseconds idle_after_login{30'000};
  std::chrono::milliseconds idle_before_login{600'000};  // the player may be in the store's screens
  std::chrono::milliseconds match_window{15'000};
  UnsentLimits unsent;
  // Beyond these, a new connection is closed at once.
  size_t max_connections = 10'000;
  size_t max_before_login_per_address = 256;
  uint32_t max_players = 8;
  uint32_t points_per_win = 10;
  game::RoomOptions room;
  StarterCosmetics starter;
  // The store's verifying key: a login's token must be signed by it. Without one every login
  // is refused.
  std::optional<TokenPublicKey> token_key;
  // Game timers (match windows, rounds) wait for AdvanceTime instead of the clock: for tests.
  bool virtual_time = false;
};

// The game protocol on TCP: logins against the account store, matchmaking, and the games.
// Everything runs on one I/O thread; Drop and Mute may be called from any thread.
class GameServer {
 public:
  GameServer(GameServerOptions options, std::shared_ptr<const game::GameData> data);
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // Opens the account store and binds; false (with a log line) when either fails.
  bool Start();
  void Stop();
  uint16_t port() const { return port_; }

  bool Drop(const std::string& account);
  bool Mute(const std::string& account, int seconds);
  // Entries of the player table (connected players and players still in a match or game).
  size_t player_count();
  // GET /metrics: the Prometheus text. May be called from any thread.
  std::string Metrics();
  // With virtual_time: runs, on the I/O thread, every game timer due within `span`.
  void AdvanceTime(std::chrono::milliseconds span);

 private:
  struct Player {
    Account account;
    std::string nickname;  // what other players see, from the store token
    std::shared_ptr<Connection> connection;
    uint32_t match_type = 0;  // waiting in that match
    uint64_t room = 0;        // playing in that game
    uint64_t claim = 0;       // this connection's session claim in a shared store
    std::chrono::milliseconds match_since{0};
  };

  void Accept();
  void OnFrame(const std::shared_ptr<Connection>& c, uint16_t id, std::string_view body);
  // A frame read now or served after a wait: held while the connection waits, else answered.
  void Handle(const std::shared_ptr<Connection>& c, uint16_t id, std::string_view body);
  void Serve(const std::shared_ptr<Connection>& c, uint16_t id, std::string_view body);
  void OnClosed(const std::shared_ptr<Connection>& c);
  bool Admit(const Connection& c);
  void ReleaseBeforeLogin(const Connection& c);
  void ForgetIfGone(const std::string& account);
  void Login(const std::shared_ptr<Connection>& c, std::string_view body);
  struct LookUp {
    std::optional<Account> account;
    uint64_t claim = 0;
    std::string error;
  };
  template <typename Work, typename Then>
  void OnStore(Work work, Then then);
  void LookUpAccount(const std::shared_ptr<Connection>& c, const std::string& name, const std::string& nickname,
                     bool create);
  void OnLookedUp(const std::weak_ptr<Connection>& weak, const std::string& name, const std::string& nickname,
                  bool created, LookUp found);
  void AcceptLogin(const std::shared_ptr<Connection>& c, Player& player, const std::string& name);
  void ServeHeld(const std::shared_ptr<Connection>& c);
  void ServeFrames(const std::shared_ptr<Connection>& c, HeldFrames::Frames frames);
  void ResumeLogin(const std::shared_ptr<Connection>& c, std::string_view body);
  void AnswerLogin(Player& player, const std::string& name);
  void OnClaimed(const SessionClaim& claim);
  void CatchUpSessions();
  void ReleaseSession(Player& player);
  void ReleaseClaim(int64_t account_id, uint64_t claim, const std::string& name);
  MetricsSnapshot Snapshot() const;
  void Match(Player& player, std::string_view body);
  void Cosmetics(Player& player, uint16_t id, std::string_view body);
  void Cancel(Player& player);
  void StartGame(uint32_t type, std::vector<std::string> accounts);
  void SendError(Connection& c, ErrorCode code, uint32_t netid);
  void SendSkins(Player& player);
  Player* PlayerOf(const Connection& c);
  template <typename Fn>
  auto OnIoThread(Fn fn) -> decltype(fn());

  GameServerOptions options_;
  std::shared_ptr<const game::GameData> data_;
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::unique_ptr<game::Scheduler> scheduler_;
  game::VirtualScheduler* virtual_time_ = nullptr;
  std::unique_ptr<AccountStore> accounts_;
  std::unique_ptr<TokenGate> tokens_;
  std::unique_ptr<StoreWatch> session_watch_;
  // A store that may be called from several threads is, off the I/O thread; the SQLite one inline.
  std::unique_ptr<asio::thread_pool> store_threads_;
  // Connections whose login is with the store: their later frames, served once it is answered.
  HeldFrames held_;
  std::unordered_map<int64_t, std::string> claimed_;  // account id: name, of sessions claimed here
  NewAccountLimiter new_accounts_;
  ServerCounters counters_;
  std::map<uint32_t, std::unique_ptr<Matchmaker>> matchmakers_;
  std::unordered_map<std::string, Player> players_;
  std::map<uint64_t, std::unique_ptr<game::GameRoom>> rooms_;
  std::set<std::shared_ptr<Connection>> connections_;
  std::map<std::string, size_t> before_login_;  // address: connections not logged in yet
  asio::steady_timer accept_retry_;
  uint64_t next_room_ = 0;
  uint16_t port_ = 0;
  std::thread thread_;
};

// Store calls of a thread-safe store run on the store's threads and `then` back on the I/O
// thread; the others run inline.
template <typename Work, typename Then>
void GameServer::OnStore(Work work, Then then) {
  if (!store_threads_) {
    then(work());
    return;
  }
  asio::post(*store_threads_, [this, work = std::move(work), then = std::move(then)]() mutable {
    auto result = work();
    asio::post(io_, [then = std::move(then), result = std::move(result)]() mutable { then(std::move(result)); });
  });
}

}  // namespace pawarena::server
