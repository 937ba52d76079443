#pragma once

#include <string>

#include "sdk/store/store_settings.h"

namespace session {

// Where the game server is and how the store is reached; filled from the deployment settings.
struct LoginSettings {
  std::string serverAddress = "127.0.0.1";
  int serverPort = 15521;
  store::StoreSettings store;
};

}  // namespace session
