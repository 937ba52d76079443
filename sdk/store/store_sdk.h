#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sdk/store/cloud_user.h"
#include "sdk/store/login_prompt.h"
#include "sdk/store/store_outcome.h"
#include "sdk/store/store_settings.h"

namespace store {

// Our stand-in for the store SDK: the device's store account and its access token, kept in
// "store_account.json" (0600) in the data folder. A login asks the store's service
// (settings.serverUrl + "/login") for a token; a preset account logs in with a password made
// once and kept in "store_credentials.json" (0600). Main thread only; every asynchronous call completes on a later
// frame, on the main thread.
class StoreSdk {
 public:
  // Start-up; must come before every other call. May be called again (settings replaced).
  static void Init(StoreSettings settings);
  static bool isInitialized();
  static const StoreSettings& settings();

  static void SetLoginPrompt(std::shared_ptr<LoginPrompt> prompt);

  // The account already logged in on this device; none when there is none or its token has
  // run out.
  static void GetCurrentUser(StoreCallback<CloudUser> done);
  // Shows the login screen (or takes the preset account), asks the store's service for a token
  // and keeps the account on the device. A cancel, a bad name, a refused password or an
  // unreachable service ends it with a StoreError.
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
  static constexpr int kLoginRefused = 40006;
  static constexpr int kServiceUnreachable = 40007;
};

}  // namespace store
