/*
 * Signs store tokens for tests with a key pair that is made on first use and then shared by the
 * whole process, so whatever TestToken signs verifies against TestStorePublicKey.
 */
#include "server/test_tokens.h"

#include <chrono>

namespace pawarena::server {
namespace {

struct Keys {
  TokenPublicKey public_key{};
  TokenSecretKey secret_key{};
  Keys() { NewTokenKeys(public_key, secret_key); }
};

const Keys& TheKeys() {
  static const Keys keys;
  return keys;
}

}  // namespace

const TokenPublicKey& TestStorePublicKey() { return TheKeys().public_key; }
const TokenSecretKey& TestStoreSecretKey() { return TheKeys().secret_key; }

std::string TestToken(const std::string& account, int64_t expires, const std::string& nickname) {
  if (expires == 0) {
    expires =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() +
        24 * 3600;
  }
  // An account of 59 characters still gets "nick-" before it, 64 in all; one of 60 falls back to
  // "nick-long".
  const std::string nick = !nickname.empty() ? nickname : account.size() <= 59 ? "nick-" + account : "nick-long";
  return SignToken({account, nick, expires}, TestStoreSecretKey());
}

}  // namespace pawarena::server
