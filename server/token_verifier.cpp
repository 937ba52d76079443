/*
 * Decides whether a store token admits an account, filing the outcome of each signature check
 * under the full token string. Check and Remember share the same two stores, so a result made on
 * another thread counts just like one made here.
 */
#include "server/token_verifier.h"

namespace pawarena::server {

TokenVerifier::TokenVerifier(const TokenPublicKey& key, size_t cache_size) : key_(key), cache_size_(cache_size) {}

TokenVerifier::Refusal TokenVerifier::Check(std::string_view token, std::string_view account, int64_t now,
                                            TokenClaims& claims) {
  const std::string key(token);
  if (!Known(key)) Remember(key, OpenToken(token, key_));
  auto it = passed_.find(key);
  if (it == passed_.end()) return Refusal::Malformed;
  // A token counts as expired in the very second of expires. Erasing it frees the place, though
  // the next Check of it verifies the signature again.
  if (it->second.expires <= now) {
    passed_.erase(it);
    return Refusal::Expired;
  }
  if (it->second.account != account) return Refusal::OtherAccount;
  claims = it->second;
  return Refusal::None;
}

bool TokenVerifier::Known(const std::string& token) const {
  return passed_.count(token) > 0 || failed_.count(token) > 0;
}

void TokenVerifier::Remember(const std::string& token, std::optional<TokenClaims> opened) {
  // Forgetting all at once keeps the bound without bookkeeping; the cost is one check each.
  if (opened) {
    if (passed_.size() >= cache_size_) passed_.clear();
    passed_.emplace(token, std::move(*opened));
  } else {
    // With the default cache of 65536, at most 4096 failures are kept.
    if (failed_.size() >= cache_size_ / 16) failed_.clear();
    failed_.insert(token);
  }
}

const char* TokenVerifier::Describe(Refusal refusal) {
  switch (refusal) {
    case Refusal::None:
      return "accepted";
    case Refusal::Malformed:
      return "no valid store token";
    case Refusal::Expired:
      return "store token expired";
    case Refusal::OtherAccount:
      return "store token names another account";
  }
  return "?";
}

}  // namespace pawarena::server
