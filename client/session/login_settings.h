#pragma once

#include <string>

#include "sdk/store/store_settings.h"

namespace session {

// Where the game server is and how the store is reached; filled from the deployment settings.
struct LoginSettings {
  std::string serverAddress = "127.0.0.1";
  int serverPort = 15521;
  // How long C2S_LOGIN may wait for S2C_ENTER_GAME before the attempt counts as failed.
  int loginTimeoutMs = 15000;
  store::StoreSettings store;
};

}  // namespace session
