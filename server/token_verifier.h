#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "server/store_token.h"

namespace pawarena::server {

// The game server's check of a login's store token: signed by the store's key, not expired,
// naming the account that logs in. Tokens that passed are remembered (up to `cache_size`), so a
// player's later logins with the same token skip the signature check; expiry and account are
// checked every time; tokens that failed are remembered too. Not thread-safe: the game thread owns it.
class TokenVerifier {
 public:
  enum class Refusal { None, Malformed, Expired, OtherAccount };

  explicit TokenVerifier(const TokenPublicKey& key, size_t cache_size = 65'536);

  // The claims in `claims` when the token admits `account` at `now` (Unix seconds).
  Refusal Check(std::string_view token, std::string_view account, int64_t now, TokenClaims& claims);

  // Whether Check would answer without a signature check: the token passed or failed before.
  bool Known(const std::string& token) const;
  // The signature check made elsewhere (another thread): what OpenToken gave for `token`.
  void Remember(const std::string& token, std::optional<TokenClaims> opened);
  const TokenPublicKey& key() const { return key_; }

  static const char* Describe(Refusal refusal);

 private:
  TokenPublicKey key_;
  size_t cache_size_;
  std::unordered_map<std::string, TokenClaims> passed_;
  std::unordered_set<std::string> failed_;
};

}  // namespace pawarena::server
