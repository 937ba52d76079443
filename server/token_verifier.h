#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/store_token.h"

namespace pawarena::server {

// The game server's check of a login's store token: signed by the store's key, not expired,
// naming the account that logs in. Tokens that passed are remembered (up to `cache_size`), so a
// player's later logins with the same token skip the signature check; expiry and account are
// checked every time. Not thread-safe: the game thread owns it.
class TokenVerifier {
 public:
  enum class Refusal { None, Malformed, Expired, OtherAccount };

  explicit TokenVerifier(const TokenPublicKey& key, size_t cache_size = 65'536);

  // The claims in `claims` when the token admits `account` at `now` (Unix seconds).
  Refusal Check(std::string_view token, std::string_view account, int64_t now, TokenClaims& claims);

  static const char* Describe(Refusal refusal);

 private:
  TokenPublicKey key_;
  size_t cache_size_;
  std::unordered_map<std::string, TokenClaims> passed_;
};

}  // namespace pawarena::server
