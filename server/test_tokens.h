#pragma once

#include <cstdint>
#include <string>

#include "server/store_token.h"

namespace pawarena::server {

// A store key pair made once per test run, so test servers and test clients agree on tokens.
const TokenPublicKey& TestStorePublicKey();
const TokenSecretKey& TestStoreSecretKey();
// A token of the test store for `account`, valid for a day unless `expires` says otherwise;
// the nickname defaults to "nick-" + account
// (or "nick-long" for names too long for it).
std::string TestToken(const std::string& account, int64_t expires = 0, const std::string& nickname = "");

}  // namespace pawarena::server
