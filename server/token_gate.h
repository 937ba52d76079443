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
// has its signature checked on a small pool of its own, then the login is handed back to run
// again (the game server holds the connection's later frames meanwhile). Without a key every
// login is refused. Called on the game server's I/O thread only.
class TokenGate {
 public:
  using Again = std::function<void(const std::shared_ptr<Connection>&, std::string_view body)>;

  TokenGate(asio::io_context& io, std::optional<TokenPublicKey> key, Again login_again);
  ~TokenGate();
  void Stop();

  // True when the login of `body` waits for its token's check; `login_again` follows it.
  bool Defer(const std::shared_ptr<Connection>& c, std::string_view body, const std::string& token);
  // Whether the token admits `account` now; the refusal is logged (never the token).
  bool Admit(const Connection& c, const std::string& token, const std::string& account, TokenClaims& claims);

 private:
  asio::io_context& io_;
  std::unique_ptr<TokenVerifier> verifier_;
  Again login_again_;
  asio::thread_pool pool_{2};
};

}  // namespace pawarena::server
