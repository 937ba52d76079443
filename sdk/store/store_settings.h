#pragma once

#include <string>

namespace store {

// What the store stand-in starts with. The token is a secret: it is kept only to be handed to
// the store's service and is never written to the log or shown.
struct StoreSettings {
  std::string clientId;
  std::string clientToken;
  std::string serverUrl;
  std::string region;
  // The anti-addiction start-up reports this code (500: the player may play), so a tester can
  // try the refusals (1030, 9002 ...) without the real service.
  int antiAddictionResult = 500;
  // When set, the store login takes this account at once instead of asking for a name.
  std::string presetAccount;
};

}  // namespace store
