#include "server/token_verifier.h"

namespace pawarena::server {

TokenVerifier::TokenVerifier(const TokenPublicKey& key, size_t cache_size) : key_(key), cache_size_(cache_size) {}

TokenVerifier::Refusal TokenVerifier::Check(std::string_view token, std::string_view account, int64_t now,
                                            TokenClaims& claims) {
  const std::string key(token);
  auto it = passed_.find(key);
  if (it == passed_.end()) {
    auto opened = OpenToken(token, key_);
    if (!opened) return Refusal::Malformed;
    // Forgetting all at once keeps the bound without bookkeeping; the cost is one check each.
    if (passed_.size() >= cache_size_) passed_.clear();
    it = passed_.emplace(key, std::move(*opened)).first;
  }
  if (it->second.expires <= now) {
    passed_.erase(it);
    return Refusal::Expired;
  }
  if (it->second.account != account) return Refusal::OtherAccount;
  claims = it->second;
  return Refusal::None;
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
