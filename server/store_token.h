#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pawarena::server {

using TokenPublicKey = std::array<unsigned char, 32>;
using TokenSecretKey = std::array<unsigned char, 64>;

// What a store access token says: the store account, the name other players see, and until
// when (Unix seconds) it may be used.
struct TokenClaims {
  std::string account;
  std::string nickname;
  int64_t expires = 0;
};

// A token is "v1." + base64url(JSON {"acc","nick","exp"}) + "." + base64url(Ed25519 signature of
// everything before the last dot), without padding; at most kMaxTokenLength bytes.
constexpr size_t kMaxTokenLength = 1024;

std::string SignToken(const TokenClaims& claims, const TokenSecretKey& key);
// The claims of a well-formed token whose signature `key` verifies; none otherwise. Expiry
// and account are the caller's to check.
std::optional<TokenClaims> OpenToken(std::string_view token, const TokenPublicKey& key);

// A fresh key pair from the system's random source.
void NewTokenKeys(TokenPublicKey& public_key, TokenSecretKey& secret_key);
std::string KeyHex(const unsigned char* key, size_t size);
// False when `hex` is not exactly size * 2 hex digits.
bool KeyFromHex(std::string_view hex, unsigned char* key, size_t size);

}  // namespace pawarena::server
