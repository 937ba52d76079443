#pragma once

namespace app {

// The player's consent to the privacy terms: "isready" in the persistent settings store.
struct ConsentStore {
  static bool HasConsent();
  static void StoreConsent();
};

}  // namespace app
