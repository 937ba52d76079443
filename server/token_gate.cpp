#include "server/token_gate.h"

#include <chrono>

#include "server/server_log.h"

namespace pawarena::server {
namespace {

// Frames a connection may send while its token is being checked.
constexpr size_t kMaxHeldFrames = 64;

}  // namespace

TokenGate::TokenGate(asio::io_context& io, std::optional<TokenPublicKey> key, Again login_again, Frame replay)
    : io_(io), login_again_(std::move(login_again)), replay_(std::move(replay)) {
  if (key) {
    verifier_ = std::make_unique<TokenVerifier>(*key);
  } else {
    LogError("no store key set: every login is refused");
  }
}

TokenGate::~TokenGate() { Stop(); }

void TokenGate::Stop() {
  pool_.stop();
  pool_.join();
}

bool TokenGate::Defer(const std::shared_ptr<Connection>& c, std::string_view body, const std::string& token) {
  if (!verifier_ || token.empty() || token.size() > kMaxTokenLength || verifier_->Known(token)) return false;
  held_[c.get()];
  asio::post(pool_, [this, c, body = std::string(body), token, key = verifier_->key()] {
    auto opened = OpenToken(token, key);
    asio::post(io_, [this, c, body, token, opened = std::move(opened)] {
      auto held = held_.find(c.get());
      if (held == held_.end()) return;  // closed meanwhile
      auto frames = std::move(held->second);
      held_.erase(held);
      verifier_->Remember(token, opened);
      login_again_(c, body);
      for (size_t i = 0; i < frames.size() && c->open(); ++i) {
        if (auto again = held_.find(c.get()); again != held_.end()) {
          again->second.insert(again->second.end(), frames.begin() + static_cast<std::ptrdiff_t>(i), frames.end());
          break;
        }
        replay_(c, frames[i].first, frames[i].second);
      }
    });
  });
  return true;
}

bool TokenGate::Hold(const std::shared_ptr<Connection>& c, uint16_t id, std::string_view body) {
  auto held = held_.find(c.get());
  if (held == held_.end()) return false;
  if (held->second.size() >= kMaxHeldFrames) {
    LogError("{} sent {} frames while its login was checked, closing", c->peer(), held->second.size());
    c->Close();
    return true;
  }
  held->second.emplace_back(id, std::string(body));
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
