#include "server/game_server.h"

#include "server/server_log.h"
#include "wire/protocol.h"

// The game server's accounts and sessions: the store's part of a login, sessions shared with
// other servers, and the figures of /metrics.
namespace pawarena::server {

using wire::Protocol;

void GameServer::LookUpAccount(const std::shared_ptr<Connection>& c, const std::string& name, const std::string& nickname,
                               bool create) {
  OnStore(
      [this, name, create] {
        LookUp found;
        try {
          // Read at every login: another server may have changed the account meanwhile.
          found.account = create ? accounts_->Create(name) : accounts_->Find(name);
          if (found.account) found.claim = accounts_->ClaimSession(found.account->id);
        } catch (const AccountStoreError& e) {
          found.error = e.what();
        }
        return found;
      },
      [this, weak = std::weak_ptr(c), name, nickname, create](LookUp found) {
        OnLookedUp(weak, name, nickname, create, std::move(found));
      });
}

void GameServer::OnLookedUp(const std::weak_ptr<Connection>& weak, const std::string& name,
                            const std::string& nickname, bool created, LookUp found) {
  auto c = weak.lock();
  if (!c || !c->open()) {
    // Gone before the answer; another connection here may hold the account, and keeps its entry.
    if (found.claim != 0) ReleaseClaim(found.account->id, found.claim, name);
    return;
  }
  if (!found.error.empty()) {
    ++counters_.store_errors;
    ++counters_.login_refusals;
    LogError("login of {} failed: {}", name, found.error);
    SendError(*c, ErrorCode::SysError, Protocol::C2S_LOGIN);
    ServeHeld(c);
    return;
  }
  if (!found.account) {
    const auto now = scheduler_->Now();
    if (new_accounts_.Allow(c->address(), now)) {
      LookUpAccount(c, name, nickname, /*create=*/true);
      return;
    }
    ++counters_.new_account_refusals;
    ++counters_.login_refusals;
    if (new_accounts_.ShouldLog(now)) {
      LogError("new accounts from {} beyond {} a minute refused (logged at most once a minute)", c->address(),
               new_accounts_.per_minute());
    }
    SendError(*c, ErrorCode::LoginFail, Protocol::C2S_LOGIN);
    ServeHeld(c);
    return;
  }
  if (created) ++counters_.new_accounts;
  Player& player = players_[name];
  player.account = std::move(*found.account);
  player.nickname = nickname;
  if (found.claim != 0) {
    player.claim = found.claim;
    claimed_[player.account.id] = name;
  }
  AcceptLogin(c, player, name);
  ServeHeld(c);
}

void GameServer::ServeHeld(const std::shared_ptr<Connection>& c) { ServeFrames(c, held_.Release(*c)); }

// A frame that starts another wait (a login going to the store in turn) holds the rest again.
void GameServer::ServeFrames(const std::shared_ptr<Connection>& c, HeldFrames::Frames frames) {
  for (const auto& [id, body] : frames) {
    if (!c->open()) return;
    Handle(c, id, body);
  }
}

// The token of a waiting login is checked: the login runs again, then what came meanwhile.
void GameServer::ResumeLogin(const std::shared_ptr<Connection>& c, std::string_view body) {
  if (!c->open()) return;
  HeldFrames::Frames frames = held_.Release(*c);
  Login(c, body);
  ServeFrames(c, std::move(frames));
}

// A login of an account on another server replaces its session here, as a second login here does.
void GameServer::OnClaimed(const SessionClaim& claim) {
  if (claim.server == accounts_->server_id()) return;
  auto named = claimed_.find(claim.account_id);
  if (named == claimed_.end()) return;
  auto it = players_.find(named->second);
  if (it == players_.end() || !it->second.connection || it->second.claim >= claim.claim) return;
  Player& player = it->second;
  LogInfo("{} logged in on another server; closing {}", player.account.name, player.connection->peer());
  ++counters_.remote_replacements;
  claimed_.erase(named);
  player.claim = 0;  // the session is the other server's now: nothing to release
  SendError(*player.connection, ErrorCode::RepeatLogin, Protocol::C2S_LOGIN);
  player.connection->CloseAfterFlush();
}

// Claims made while the session watch was away went unheard: the table says who holds what now.
void GameServer::CatchUpSessions() {
  std::vector<int64_t> ids;
  for (const auto& [id, name] : claimed_) ids.push_back(id);
  if (ids.empty()) return;
  OnStore(
      [this, ids]() -> std::optional<std::vector<SessionClaim>> {
        try {
          return accounts_->Sessions(ids);
        } catch (const AccountStoreError& e) {
          LogError("sessions not looked up after the database was away: {}", e.what());
          return std::nullopt;
        }
      },
      [this](std::optional<std::vector<SessionClaim>> claims) {
        if (!claims) return;
        for (const auto& claim : *claims) OnClaimed(claim);
      });
}

void GameServer::ReleaseSession(Player& player) {
  if (player.claim == 0) return;
  claimed_.erase(player.account.id);
  ReleaseClaim(player.account.id, std::exchange(player.claim, 0), player.account.name);
}

void GameServer::ReleaseClaim(int64_t account_id, uint64_t claim, const std::string& name) {
  OnStore(
      [this, account_id, claim] {
        try {
          accounts_->ReleaseSession(account_id, claim);
        } catch (const AccountStoreError& e) {
          return std::string(e.what());
        }
        return std::string();
      },
      [this, name](const std::string& error) {
        if (error.empty()) return;
        // A session row left behind blocks nothing: the next login takes it over.
        ++counters_.store_errors;
        LogError("session of {} not released: {}", name, error);
      });
}

MetricsSnapshot GameServer::Snapshot() const {
  MetricsSnapshot m;
  m.counters = counters_;
  m.frames_out = counters_.frames_out_closed;
  m.unsent_peak_bytes = counters_.unsent_peak_closed;
  for (const auto& c : connections_) {
    m.frames_out += c->frames_sent();
    m.unsent_peak_bytes = std::max<uint64_t>(m.unsent_peak_bytes, c->peak_unsent_bytes());
  }
  for (const auto& [name, player] : players_) {
    if (player.connection) ++m.players_connected;
    if (player.match_type != 0) ++m.players_waiting;
  }
  m.games_running = rooms_.size();
  m.error_lines = ErrorLineCount();
  m.pool = accounts_->pool();
  m.server_id = accounts_->server_id();
  return m;
}

}  // namespace pawarena::server
