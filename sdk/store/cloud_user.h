#pragma once

#include <string>

namespace store {

// The store account logged in on this device.
struct CloudUser {
  std::string userName;
  std::string objectId;  // the store's own identifier of the account
};

}  // namespace store
