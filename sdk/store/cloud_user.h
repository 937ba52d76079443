#pragma once

#include <cstdint>
#include <string>

namespace store {

// The store account logged in on this device.
struct CloudUser {
  std::string userName;
  std::string objectId;  // the store's own identifier of the account
  // The store service's access token for this account (a secret: never logged) and its end,
  // in Unix seconds; the game server checks it at each login.
  std::string accessToken;
  std::int64_t tokenExpires = 0;
  std::string nickname;  // what other players see
};

}  // namespace store
