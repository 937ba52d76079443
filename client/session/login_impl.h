#pragma once

#include <optional>
#include <string>

#include "client/session/login_settings.h"
#include "sdk/store/cloud_user.h"

namespace session {

// The login chain: connect to the game server, make sure a store user is logged in, let the
// anti-addiction service approve play, then send C2S_LOGIN with the store user's name.
// Main thread only.
class LoginImpl {
 public:
  explicit LoginImpl(LoginSettings settings);

  // Starts the store SDK and the anti-addiction service, then Login().
  void TapInit();
  void Login();
  // A new attempt of the session's login object (the reconnect overlay calls this).
  static void Relogin();
  void OnConnected(int state);

  static void TapLogin();
  static void AntiAddiction();
  static void IsLogin();
  void LoginGame();

  static const std::optional<store::CloudUser>& storeUser();
  const std::string& username() const { return username_; }
  // The login page may put the typed name here before a login.
  void SetUsername(std::string name) { username_ = std::move(name); }
  const LoginSettings& settings() const { return settings_; }

  // The login object that Relogin and the anti-addiction result use; the session sets it.
  static void SetCurrent(LoginImpl* login);
  static LoginImpl* current();
  // Forgets the store user and the current login (a new run; tests).
  static void Reset();

 private:
  static void OnAntiAddictionResult(int code, const std::string& message);

  LoginSettings settings_;
  std::string username_;
};

}  // namespace session
