#pragma once

#include <asio.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/connection.h"
#include "server/store_token.h"
#include "server/token_verifier.h"

namespace pawarena::server {

// The login's token step of the game server. A token seen before is checked at once; a new one
// has its signature checked on a small pool of its own, while the connection's later frames
// wait here in order; then the login runs again and the frames follow. Without a key every
// login is refused. Called on the game server's I/O thread only.
class TokenGate {
 public:
  using Again = std::function<void(const std::shared_ptr<Connection>&, std::string_view body)>;
  using Frame = std::function<void(const std::shared_ptr<Connection>&, uint16_t id, std::string_view body)>;

  TokenGate(asio::io_context& io, std::optional<TokenPublicKey> key, Again login_again, Frame replay);
  ~TokenGate();
  void Stop();

  // True when the login of `body` waits for its token's check.
  bool Defer(const std::shared_ptr<Connection>& c, std::string_view body, const std::string& token);
  // True when the frame was kept for after the check (or the connection closed for sending too many).
  bool Hold(const std::shared_ptr<Connection>& c, uint16_t id, std::string_view body);
  void Forget(const Connection& c) { held_.erase(&c); }
  // Whether the token admits `account` now; the refusal is logged (never the token).
  bool Admit(const Connection& c, const std::string& token, const std::string& account, TokenClaims& claims);

 private:
  asio::io_context& io_;
  std::unique_ptr<TokenVerifier> verifier_;
  Again login_again_;
  Frame replay_;
  asio::thread_pool pool_{2};
  std::unordered_map<const Connection*, std::vector<std::pair<uint16_t, std::string>>> held_;
};

}  // namespace pawarena::server
