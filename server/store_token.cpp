/*
 * Signs and opens store tokens, and converts keys to and from hex. SignToken turns the claims into
 * JSON, encodes that as base64url and signs the encoded text together with its version prefix.
 * OpenToken goes the other way and verifies the signature before it decodes or parses the payload,
 * so the JSON parser sees only text the key holder signed. Expiry is returned but not compared
 * with any clock.
 */
#include "server/store_token.h"

#include <sodium.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

#include "server/account_name.h"

namespace pawarena::server {
namespace {

constexpr std::string_view kPrefix = "v1.";

void InitSodium() {
  // Repeated calls are cheap and return 1, so each entry point that needs the library can start it
  // without tracking whether that was done.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

std::string Base64(const unsigned char* data, size_t size) {
  constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  // The length macro counts a terminating NUL: a 64-byte signature needs 87 characters here and
  // ends up as 86.
  std::string out(sodium_base64_ENCODED_LEN(size, kVariant), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, kVariant);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::optional<std::string> Unbase64(std::string_view text) {
  std::string out(text.size(), '\0');
  size_t size = 0;
  const char* end = nullptr;
  // Decoded data is shorter than its base64 text, so a buffer of the text's size is enough.
  // Because an end pointer is passed, decoding stops at a foreign character without an error, and
  // only the comparison with the end of the text catches trailing junk.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &size, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

}  // namespace

std::string SignToken(const TokenClaims& claims, const TokenSecretKey& key) {
  InitSodium();
  const std::string payload =
      nlohmann::json{{"acc", claims.account}, {"nick", claims.nickname}, {"exp", claims.expires}}.dump();
  std::string signed_part =
      std::string(kPrefix) + Base64(reinterpret_cast<const unsigned char*>(payload.data()), payload.size());
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  // The signature covers the encoded text, not the JSON, so a reader can verify the bytes as
  // received without having to rebuild the same JSON.
  crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(signed_part.data()),
                       signed_part.size(), key.data());
  return signed_part + "." + Base64(signature.data(), signature.size());
}

std::optional<TokenClaims> OpenToken(std::string_view token, const TokenPublicKey& key) {
  InitSodium();
  if (token.size() > kMaxTokenLength || token.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  const size_t dot = token.rfind('.');
  // Base64url has no dots, so the last dot starts the signature. In "v1.abc" the last dot is the
  // prefix's own at index 2, below the prefix length of 3, so the token is refused.
  if (dot < kPrefix.size()) return std::nullopt;
  const std::string_view signed_part = token.substr(0, dot);
  auto signature = Unbase64(token.substr(dot + 1));
  // The verify call takes no signature length and reads 64 bytes, so the size must be checked
  // first.
  if (!signature || signature->size() != crypto_sign_BYTES) return std::nullopt;
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                  reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size(),
                                  key.data()) != 0) {
    return std::nullopt;
  }
  auto payload = Unbase64(signed_part.substr(kPrefix.size()));
  if (!payload) return std::nullopt;
  auto json = nlohmann::json::parse(*payload, nullptr, /*allow_exceptions=*/false);
  // Missing keys read as null and fail their type test. A fractional "exp" is refused too.
  if (!json.is_object() || !json["acc"].is_string() || !json["nick"].is_string() || !json["exp"].is_number_integer()) {
    return std::nullopt;
  }
  TokenClaims claims{json["acc"].get<std::string>(), json["nick"].get<std::string>(), json["exp"].get<int64_t>()};
  if (!IsValidAccountName(claims.account) || !IsValidAccountName(claims.nickname)) return std::nullopt;
  return claims;
}

void NewTokenKeys(TokenPublicKey& public_key, TokenSecretKey& secret_key) {
  InitSodium();
  crypto_sign_keypair(public_key.data(), secret_key.data());
}

std::string KeyHex(const unsigned char* key, size_t size) {
  // The extra character is room for the NUL that libsodium writes, removed again below. A 32-byte
  // key gives 64 digits.
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), key, size);
  out.pop_back();
  return out;
}

bool KeyFromHex(std::string_view hex, unsigned char* key, size_t size) {
  InitSodium();
  size_t written = 0;
  const char* end = nullptr;
  // Parsing stops at the first character that is not a hex digit, so the byte count and end
  // position must both match. After a false result, `key` may already be partly overwritten.
  return hex.size() == size * 2 && sodium_hex2bin(key, size, hex.data(), hex.size(), nullptr, &written, &end) == 0 &&
         written == size && end == hex.data() + hex.size();
}

}  // namespace pawarena::server
