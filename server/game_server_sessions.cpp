#include "server/game_server.h"

#include "server/server_log.h"
#include "wire/protocol.h"

// The game server's accounts and sessions: the store's part of a login, sessions shared with
// other servers, and the figures of /metrics.
namespace pawarena::server {

using wire::Protocol;

bool GameServer::LoadAccount(const std::shared_ptr<Connection>& c, Player& player, const std::string& name) {
  try {
    // Read at every login: another server may have changed the account meanwhile.
    std::optional<Account> account = accounts_->Find(name);
    if (!account) {
      const auto now = scheduler_->Now();
      if (!new_accounts_.Allow(c->address(), now)) {
        ++counters_.new_account_refusals;
        if (new_accounts_.ShouldLog(now)) {
          LogError("new accounts from {} beyond {} a minute refused (logged at most once a minute)", c->address(),
                   new_accounts_.per_minute());
        }
        SendError(*c, ErrorCode::LoginFail, Protocol::C2S_LOGIN);
        return false;
      }
      account = accounts_->Create(name);
      ++counters_.new_accounts;
    }
    const uint64_t claim = accounts_->ClaimSession(account->id);
    player.account = std::move(*account);
    if (claim != 0) {
      player.claim = claim;
      claimed_[player.account.id] = name;
    }
    return true;
  } catch (const AccountStoreError& e) {
    ++counters_.store_errors;
    LogError("login of {} failed: {}", name, e.what());
    SendError(*c, ErrorCode::SysError, Protocol::C2S_LOGIN);
    return false;
  }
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

void GameServer::ReleaseSession(Player& player) {
  if (player.claim == 0) return;
  claimed_.erase(player.account.id);
  const uint64_t claim = std::exchange(player.claim, 0);
  try {
    accounts_->ReleaseSession(player.account.id, claim);
  } catch (const AccountStoreError& e) {
    // A session row left behind blocks nothing: the next login takes it over.
    ++counters_.store_errors;
    LogError("session of {} not released: {}", player.account.name, e.what());
  }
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
