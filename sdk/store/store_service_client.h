#pragma once

#include <cstdint>
#include <string>

#include "sdk/store/login_prompt.h"

namespace store {

// One store login against the store's service: POST {serverUrl}/login with the credentials.
// Blocking; the SDK runs it off the main thread.
struct StoreServiceAnswer {
  bool ok = false;
  int status = 0;       // the HTTP status; 0 when the service was not reached
  std::string message;  // why it failed
  std::string token;
  std::string nickname;
  std::int64_t expires = 0;
};

StoreServiceAnswer LoginAtStoreService(const std::string& serverUrl, const StoreCredentials& credentials);

}  // namespace store
