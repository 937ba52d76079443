/*
 * Splits a login's token check in two: Defer sends an unknown token to the pool and replays the
 * login once the result is in, and Admit then answers from what the verifier remembers. Pool jobs
 * work on their own copies and post the result back to io_, so the verifier's stores are not
 * touched from the pool.
 */
#include "server/token_gate.h"

#include <chrono>

#include "server/server_log.h"

namespace pawarena::server {

TokenGate::TokenGate(asio::io_context& io, std::optional<TokenPublicKey> key, Again login_again)
    : io_(io), login_again_(std::move(login_again)) {
  if (key) {
    verifier_ = std::make_unique<TokenVerifier>(*key);
  } else {
    LogError("no store key set: every login is refused");
  }
}

TokenGate::~TokenGate() { Stop(); }

// Jobs not yet started are dropped and their logins not replayed; join waits for the running ones,
// which still use io_ through this.
void TokenGate::Stop() {
  pool_.stop();
  pool_.join();
}

bool TokenGate::Defer(const std::shared_ptr<Connection>& c, std::string_view body, const std::string& token) {
  if (!verifier_ || token.empty() || token.size() > kMaxTokenLength || verifier_->Known(token)) return false;
  asio::post(pool_, [this, c, body = std::string(body), token, key = verifier_->key()] {
    auto opened = OpenToken(token, key);
    asio::post(io_, [this, c, body, token, opened = std::move(opened)] {
      // Known is then true for the replay, so Defer does not queue the same token again.
      verifier_->Remember(token, opened);
      login_again_(c, body);
    });
  });
  return true;
}

bool TokenGate::Admit(const Connection& c, const std::string& token, const std::string& account, TokenClaims& claims) {
  const int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const auto refusal = verifier_ ? verifier_->Check(token, account, now, claims) : TokenVerifier::Refusal::Malformed;
  if (refusal == TokenVerifier::Refusal::None) return true;
  LogError("login of {} from {} refused: {}", account, c.peer(), TokenVerifier::Describe(refusal));
  return false;
}

}  // namespace pawarena::server
