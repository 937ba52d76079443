#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sdk/store/cloud_user.h"
#include "sdk/store/login_prompt.h"
#include "sdk/store/store_outcome.h"
#include "sdk/store/store_settings.h"

namespace store {

// Our stand-in for the store SDK: the device's store account, kept in "store_account.json" in
// the data folder. Main thread only; every asynchronous call completes on a later frame, on
// the main thread.
class StoreSdk {
 public:
  // Start-up; must come before every other call. May be called again (settings replaced).
  static void Init(StoreSettings settings);
  static bool isInitialized();
  static const StoreSettings& settings();

  static void SetLoginPrompt(std::shared_ptr<LoginPrompt> prompt);

  // The account already logged in on this device; a value of none when there is none.
  static void GetCurrentUser(StoreCallback<CloudUser> done);
  // Shows the login screen (or takes the preset account) and keeps the account on the device.
  // A cancel or a bad name ends it with a StoreError.
  static void Login(StoreCallback<CloudUser> done);
  static void Logout();
  // The account's profile as JSON text.
  static void FetchProfile(StoreCallback<std::string> done);

  static std::string GetUserName(const CloudUser& user) { return user.userName; }

  // Runs what the store has finished; the engine's frame calls it.
  static void Pump();
  // Forgets the start-up and every pending completion (tests).
  static void Reset();

  // Error codes the stand-in reports.
  static constexpr int kNotInitialized = 40001;
  static constexpr int kLoginCancelled = 40002;
  static constexpr int kBadAccountName = 40003;
  static constexpr int kNoLoginScreen = 40004;
  static constexpr int kNotLoggedIn = 40005;
};

}  // namespace store
