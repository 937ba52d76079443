#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "client/net/pb_reflector.h"

#include "client/session/login_settings.h"
#include "sdk/store/cloud_user.h"

namespace session {

// The login chain: connect to the game server, make sure a store user is logged in, let the
// anti-addiction service approve play, then send C2S_LOGIN with the store user's name. A
// C2S_LOGIN that S2C_ENTER_GAME does not answer within the login time-out ends the connection
// and raises "LOGIN_TIMEOUT" on the event bus. Main thread only.
class LoginImpl {
 public:
  static constexpr const char* kLoginTimeoutEvent = "LOGIN_TIMEOUT";

  explicit LoginImpl(LoginSettings settings);
  ~LoginImpl();
  LoginImpl(const LoginImpl&) = delete;
  LoginImpl& operator=(const LoginImpl&) = delete;

  // Starts the store SDK and the anti-addiction service, then Login() unless the next one was
  // held back.
  void TapInit();
  // The next TapInit only sets the store up: a player sent back to the login page because the
  // account was taken over elsewhere logs in again only when asked to.
  void HoldNextAutoLogin() { holdAutoLogin_ = true; }
  bool awaitingAnswer() const { return timeoutTask_ != 0; }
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
  void OnEnterGame(int code, const net::MessagePtr& message);
  void ArmTimeout();
  void CancelTimeout();
  void OnTimeout(std::uint64_t armed);

  LoginSettings settings_;
  std::string username_;
  bool holdAutoLogin_ = false;
  std::uint64_t timeoutTask_ = 0;
  std::uint64_t armed_ = 0;
  // Posts of the time-out's thread find the object gone through this.
  std::shared_ptr<LoginImpl*> self_ = std::make_shared<LoginImpl*>(this);
};

}  // namespace session
