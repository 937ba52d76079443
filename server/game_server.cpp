#include "server/game_server.h"

#include <future>

#include "server/account_name.h"
#include "server/server_log.h"
#include "wire/Player.pb.h"
#include "wire/client_body.h"
#include "wire/protocol.h"

namespace pawarena::server {
namespace {

using wire::Protocol;

// Requests that belong to a running game.
bool IsGameRequest(uint32_t id) {
  switch (id) {
    case Protocol::C2S_CHESS_BUY:
    case Protocol::C2S_CHESS_SELL:
    case Protocol::C2S_CHESS_ROLL:
    case Protocol::C2S_CHESS_FREEZE:
    case Protocol::C2S_CHESS_USEGOODS:
    case Protocol::C2S_PET_LEVELUP:
    case Protocol::C2S_CHESS_FORMATION:
    case Protocol::C2S_CHESS_ENDTURN:
    case Protocol::C2S_CHESS_GIVEUP:
    case Protocol::C2S_CHESS_PLAY_END:
      return true;
    default:
      return false;
  }
}

}  // namespace

GameServer::GameServer(GameServerOptions options, std::shared_ptr<const game::GameData> data)
    : options_(std::move(options)),
      data_(std::move(data)),
      acceptor_(io_),
      new_accounts_(options_.new_accounts_per_minute),
      accept_retry_(io_) {
  if (options_.virtual_time) {
    auto scheduler = std::make_unique<game::VirtualScheduler>();
    virtual_time_ = scheduler.get();
    scheduler_ = std::move(scheduler);
  } else {
    scheduler_ = std::make_unique<AsioScheduler>(io_);
  }
  for (uint32_t type : {1u, 2u}) {
    Matchmaker::Hooks hooks;
    hooks.update = [this](const std::vector<std::string>& waiting, uint32_t count, uint64_t seconds_left) {
      MatchUpdate m;
      m.set_count(count);
      m.set_start_time(0);
      m.set_max(options_.max_players);
      m.set_end_time(seconds_left);
      m.set_status(1);
      for (const auto& account : waiting) {
        auto it = players_.find(account);
        if (it != players_.end() && it->second.connection)
          it->second.connection->Send(Protocol::S2C_MATCH_UPDATE, 0, &m);
      }
    };
    hooks.start = [this, type](std::vector<std::string> accounts) { StartGame(type, std::move(accounts)); };
    matchmakers_[type] = std::make_unique<Matchmaker>(*scheduler_, options_.match_window, options_.max_players, hooks);
  }
}

GameServer::~GameServer() { Stop(); }

bool GameServer::Start() {
  try {
    accounts_ = OpenAccountStore({.url = options_.database,
                                  .data_dir = options_.data_dir,
                                  .starter = options_.starter,
                                  .pool_size = options_.database_pool,
                                  .pool_wait = options_.database_wait});
  } catch (const AccountStoreError& e) {
    LogError("account store: {}", e.what());
    return false;
  }
  tokens_ = std::make_unique<TokenGate>(io_, options_.token_key,
                                        [this](const auto& c, std::string_view body) { ResumeLogin(c, body); });
  if (accounts_->thread_safe()) store_threads_ = std::make_unique<asio::thread_pool>(options_.database_pool);
  session_watch_ = accounts_->WatchSessions(
      [this](const SessionClaim& claim) { asio::post(io_, [this, claim] { OnClaimed(claim); }); },
      [this] { asio::post(io_, [this] { CatchUpSessions(); }); });
  std::error_code ec;
  const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(options_.host, ec), options_.port);
  if (ec) {
    LogError("bad listen address {}: {}", options_.host, ec.message());
    return false;
  }
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    LogError("game listener cannot bind {}:{}: {}", options_.host, options_.port, ec.message());
    return false;
  }
  port_ = acceptor_.local_endpoint().port();
  LogInfo("game listening on {}:{}", options_.host, port_);
  Accept();
  thread_ = std::thread([this] { io_.run(); });
  return true;
}

void GameServer::Stop() {
  if (!thread_.joinable()) return;
  asio::post(io_, [this] {
    std::error_code ec;
    acceptor_.close(ec);
    accept_retry_.cancel();
    auto open = connections_;
    for (const auto& c : open) c->Close();
    matchmakers_.clear();
    rooms_.clear();
    io_.stop();
  });
  thread_.join();
  tokens_->Stop();
  if (store_threads_) {
    store_threads_->stop();
    store_threads_->join();
  }
  session_watch_.reset();
}

// Runs fn on the I/O thread and blocks until its result is there; an exception thrown by fn comes
// out of get. The caller must be on another thread and io_ must be running, or get waits for a
// task that nobody runs.
template <typename Fn>
auto GameServer::OnIoThread(Fn fn) -> decltype(fn()) {
  std::packaged_task<decltype(fn())()> task(std::move(fn));
  auto result = task.get_future();
  asio::post(io_, [&task] { task(); });
  return result.get();
}

bool GameServer::Drop(const std::string& account) {
  if (!thread_.joinable()) return false;
  return OnIoThread([this, account] {
    auto it = players_.find(account);
    // An entry can be without a connection while its player still has a seat in a game; there is
    // nothing to close then.
    if (it == players_.end() || !it->second.connection) return false;
    LogInfo("admin: dropping {}", account);
    it->second.connection->Close();
    return true;
  });
}

// Does nothing on the real clock. Work that the timers post to io_, such as removing a finished
// room, may still be waiting when this returns.
void GameServer::AdvanceTime(std::chrono::milliseconds span) {
  if (!virtual_time_ || !thread_.joinable()) return;
  OnIoThread([this, span] { virtual_time_->AdvanceBy(span); });
}

bool GameServer::Mute(const std::string& account, int seconds) {
  if (!thread_.joinable()) return false;
  return OnIoThread([this, account, seconds] {
    auto it = players_.find(account);
    if (it == players_.end() || !it->second.connection) return false;
    LogInfo("admin: muting {} for {} s", account, seconds);
    it->second.connection->MuteFor(std::chrono::seconds(seconds));
    return true;
  });
}

size_t GameServer::player_count() {
  return OnIoThread([this] { return players_.size(); });
}

std::string GameServer::Metrics() {
  if (!thread_.joinable()) return RenderMetrics({});
  return RenderMetrics(OnIoThread([this] { return Snapshot(); }));
}

// Both limits are checked before the new connection is counted: with a limit of 256 the 256th is
// let in and the 257th refused. Logged-in connections do not count towards the address limit, so
// many players can share one address.
bool GameServer::Admit(const Connection& c) {
  if (connections_.size() >= options_.max_connections) {
    LogError("{} connections open; closing the new one from {}", connections_.size(), c.peer());
    return false;
  }
  auto waiting = before_login_.find(c.address());
  if (waiting != before_login_.end() && waiting->second >= options_.max_before_login_per_address) {
    LogError("{} connections from {} have not logged in; closing the new one", waiting->second, c.address());
    return false;
  }
  return true;
}

void GameServer::Accept() {
  acceptor_.async_accept([this](std::error_code ec, asio::ip::tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors, say: try again shortly rather than spin on the same failure.
      LogError("accepting a connection failed: {}", ec.message());
      accept_retry_.expires_after(std::chrono::milliseconds(100));
      accept_retry_.async_wait([this](std::error_code e) {
        if (!e) Accept();
      });
      return;
    }
    Connection::Handlers handlers;
    handlers.frame = [this](const std::shared_ptr<Connection>& c, uint16_t id, std::string_view body) {
      OnFrame(c, id, body);
    };
    handlers.closed = [this](const std::shared_ptr<Connection>& c) { OnClosed(c); };
    auto connection = std::make_shared<Connection>(std::move(socket), handlers, options_.idle_before_login,
                                                   options_.unsent, *scheduler_);
    if (Admit(*connection)) {
      connections_.insert(connection);
      ++before_login_[connection->address()];
      connection->Start();
    } else {
      std::error_code ignored;
      connection->socket().close(ignored);
    }
    Accept();
  });
}

// Null unless this very connection is the one in the player's entry. After a second login
// elsewhere the older connection still carries the account name, but the entry holds the newer
// one, so requests and the closing of the older one leave the player alone.
GameServer::Player* GameServer::PlayerOf(const Connection& c) {
  if (c.account.empty()) return nullptr;
  auto it = players_.find(c.account);
  if (it == players_.end() || it->second.connection.get() != &c) return nullptr;
  return &it->second;
}

// The frame's own code stays 0; the error travels in the body, next to the id of the request it
// concerns.
void GameServer::SendError(Connection& c, ErrorCode code, uint32_t netid) {
  ErrCode m;
  m.set_code(static_cast<uint32_t>(code));
  m.set_netid(netid);
  c.Send(Protocol::S2C_ERROR_CODE, 0, &m);
}

// Sends what is in memory, so player.account must be up to date before the call. The battle_won
// hook can come here for a player without a connection, who is skipped.
void GameServer::SendSkins(Player& player) {
  if (!player.connection) return;
  Skins m;
  for (uint32_t b : player.account.backgrounds) m.add_backgrounds(b);
  for (uint32_t h : player.account.hats) m.add_hats(h);
  m.set_curbg(player.account.curbg);
  m.set_curhat(player.account.curhat);
  m.set_points(player.account.points);
  player.connection->Send(Protocol::S2C_SKINS, 0, &m);
}

void GameServer::OnFrame(const std::shared_ptr<Connection>& c, uint16_t id, std::string_view body) {
  ++counters_.frames_in;
  Handle(c, id, body);
}

void GameServer::Handle(const std::shared_ptr<Connection>& c, uint16_t id, std::string_view body) {
  if (held_.Keep(c, id, body)) return;
  const wire::FrameStatus status = wire::CheckClientBody(id, body);
  // The answer to it goes out as to any refused request; then the connection ends.
  Serve(c, id, body);
  if (status != wire::FrameStatus::Ok) {
    LogError("frame {:04x} from {} ({}): {}, closing", id, c->peer(), c->account, wire::Describe(status));
    c->CloseAfterFlush();
  }
}

// Ping and login need no player. For the rest the id is tested before the login, so an id that is
// not served gets Unknown even from a connection that has not logged in, while a served one gets
// LoginFail there.
void GameServer::Serve(const std::shared_ptr<Connection>& c, uint16_t id, std::string_view body) {
  if (id == Protocol::C2S_PING) {
    c->SendRaw(Protocol::C2S_PING, 0, {});
    return;
  }
  if (id == Protocol::C2S_LOGIN) {
    Login(c, body);
    return;
  }
  const bool cosmetics =
      id == Protocol::C2S_EXCHANGE || id == Protocol::C2S_CHANGE_BG || id == Protocol::C2S_CHANGE_HAT;
  const bool served = id == Protocol::C2S_MATCH || id == Protocol::C2S_MATCH_CANCEL || cosmetics || IsGameRequest(id);
  if (!served) {
    SendError(*c, ErrorCode::Unknown, id);
    return;
  }
  Player* player = PlayerOf(*c);
  if (!player) {
    SendError(*c, ErrorCode::LoginFail, id);
    return;
  }
  if (cosmetics) {
    Cosmetics(*player, id, body);
  } else if (id == Protocol::C2S_MATCH) {
    Match(*player, body);
  } else if (id == Protocol::C2S_MATCH_CANCEL) {
    Cancel(*player);
  } else {
    // Room 0 means no game: ids start at 1, so the lookup fails.
    auto room = rooms_.find(player->room);
    if (room == rooms_.end() || !room->second->Holds(player->account.name)) {
      SendError(*c, ErrorCode::Unknown, id);
      return;
    }
    room->second->Handle(player->account.name, id, body);
  }
}

void GameServer::Login(const std::shared_ptr<Connection>& c, std::string_view body) {
  ::Login request;
  const bool parsed =
      request.ParseFromArray(body.data(), static_cast<int>(body.size())) && IsValidAccountName(request.account());
  if (parsed && tokens_->Defer(c, body, request.token())) {
    held_.Hold(*c);  // later frames wait for the token's check
    return;
  }
  TokenClaims claims;
  if (!parsed || !tokens_->Admit(*c, request.token(), request.account(), claims)) {
    ++counters_.login_refusals;
    SendError(*c, ErrorCode::LoginFail, Protocol::C2S_LOGIN);
    return;
  }
  const std::string& name = request.account();
  if (!c->account.empty()) {
    // The login result can arrive twice: the same account is answered again.
    if (c->account == name && PlayerOf(*c)) {
      AnswerLogin(players_[name], name);
    } else {
      SendError(*c, ErrorCode::LoginFail, Protocol::C2S_LOGIN);
    }
    return;
  }
  held_.Hold(*c);  // frames after the login wait for its answer
  LookUpAccount(c, name, claims.nickname, /*create=*/false);
}

void GameServer::AcceptLogin(const std::shared_ptr<Connection>& c, Player& player, const std::string& name) {
  std::shared_ptr<Connection> older = std::move(player.connection);
  player.connection = c;
  ++counters_.logins;
  c->account = name;
  ReleaseBeforeLogin(*c);
  c->set_idle_limit(options_.idle_after_login);
  if (older && older->open()) {
    LogInfo("{} logged in again from {}; closing {}", name, c->peer(), older->peer());
    ++counters_.replaced_sessions;
    SendError(*older, ErrorCode::RepeatLogin, Protocol::C2S_LOGIN);
    older->CloseAfterFlush();
  }
  AnswerLogin(player, name);
}

void GameServer::AnswerLogin(Player& player, const std::string& name) {
  Connection& c = *player.connection;
  ::Login answer;
  answer.set_account(name);
  answer.set_channel("tap");
  c.Send(Protocol::C2S_LOGIN, 0, &answer);
  SendSkins(player);
  GameInfo info;
  info.set_state(1);
  c.Send(Protocol::S2C_ENTER_GAME, 0, &info);
  // Comes last, so that whatever the room sends on attaching arrives after the enter-game frame.
  auto room = rooms_.find(player.room);
  if (room != rooms_.end() && room->second->Holds(name)) room->second->Attach(name);
}

void GameServer::Match(Player& player, std::string_view body) {
  ::Match request;
  if (!request.ParseFromArray(body.data(), static_cast<int>(body.size())) || !matchmakers_.count(request.type())) {
    SendError(*player.connection, ErrorCode::Unknown, Protocol::C2S_MATCH);
    return;
  }
  auto room = rooms_.find(player.room);
  if (player.match_type != 0 || (room != rooms_.end() && room->second->Holds(player.account.name))) {
    SendError(*player.connection, ErrorCode::AlreadyInTeam, Protocol::C2S_MATCH);
    return;
  }
  player.match_type = request.type();
  player.match_since = scheduler_->Now();
  matchmakers_[request.type()]->Join(player.account.name);
}

void GameServer::Cancel(Player& player) {
  if (player.match_type == 0) {
    SendError(*player.connection, ErrorCode::Unknown, Protocol::C2S_MATCH_CANCEL);
    return;
  }
  // Copied first, because the field is cleared before the matchmaker is told.
  const uint32_t type = player.match_type;
  player.match_type = 0;
  matchmakers_[type]->Leave(player.account.name);
}

// The entry is removed when its count reaches 0, so the map does not keep addresses with nobody
// waiting.
void GameServer::ReleaseBeforeLogin(const Connection& c) {
  auto waiting = before_login_.find(c.address());
  if (waiting != before_login_.end() && --waiting->second == 0) before_login_.erase(waiting);
}

// Erases an entry that has no connection, no match and no seat. It judges by the state at the time
// it runs, so a posted call that comes after a new login finds the connection and does nothing.
void GameServer::ForgetIfGone(const std::string& account) {
  auto it = players_.find(account);
  if (it == players_.end() || it->second.connection || it->second.match_type != 0) return;
  auto room = rooms_.find(it->second.room);
  if (room != rooms_.end() && room->second->Holds(account)) return;
  players_.erase(it);
}

void GameServer::OnClosed(const std::shared_ptr<Connection>& c) {
  held_.Forget(*c);
  if (!connections_.erase(c)) return;
  counters_.frames_out_closed += c->frames_sent();
  counters_.unsent_peak_closed = std::max<uint64_t>(counters_.unsent_peak_closed, c->peak_unsent_bytes());
  if (c->account.empty()) ReleaseBeforeLogin(*c);
  Player* player = PlayerOf(*c);
  if (!player) return;
  player->connection.reset();
  ReleaseSession(*player);
  if (player->match_type != 0) {
    const uint32_t type = player->match_type;
    player->match_type = 0;
    matchmakers_[type]->Leave(player->account.name);
  }
  auto room = rooms_.find(player->room);
  if (room != rooms_.end()) room->second->Detach(player->account.name);
  // Not at once: a caller up the stack may still hold the entry.
  asio::post(io_, [this, account = player->account.name] { ForgetIfGone(account); });
}

}  // namespace pawarena::server
