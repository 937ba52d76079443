/*
 * Runs the login as a chain of callbacks, each starting the next step or ending the attempt with a
 * log line. The store and anti-addiction steps are static and carry no object, so they pass the
 * user through theStoreUser and find the login through theCurrent; SetCurrent must therefore come
 * before the approval, or nothing is sent. LoginGame sends the request and arms a time-out, which
 * S2C_ENTER_GAME, a new attempt or the destructor cancels.
 */
#include "client/session/login_impl.h"

#include "client/foundation/event_system.h"
#include "client/foundation/loom.h"
#include "client/net/network_bridge.h"
#include "client/net/protocol.h"
#include "client/net/zo_network.h"
#include "client/session/login_steps.h"
#include "engine/core/log.h"
#include "engine/core/reset_registry.h"
#include "sdk/store/anti_addiction.h"
#include "sdk/store/store_sdk.h"
#include "wire/Player.pb.h"

namespace session {
namespace {

// Outlives the LoginImpl objects, until Reset. A store login that gave no user empties it.
std::optional<store::CloudUser> theStoreUser;
// Borrowed, not owned. While it is null, Relogin does nothing and an approval sends no login.
LoginImpl* theCurrent = nullptr;

// Steps 5 on: whatever the store login gave (maybe nothing) goes to the anti-addiction check.
void ContinueWithUser(std::optional<store::CloudUser> user) {
  engine::Log::Info("已登录");
  theStoreUser = std::move(user);
  LoginImpl::AntiAddiction();
}

}  // namespace

LoginImpl::LoginImpl(LoginSettings settings) : settings_(std::move(settings)) {
  net::NetworkBridge::Register(net::Protocol::S2C_ENTER_GAME, net::MsgHandler(this, &LoginImpl::OnEnterGame));
}

LoginImpl::~LoginImpl() {
  // Stops a task that has not run yet. One already posted to the main thread finds self_ gone and
  // does nothing.
  CancelTimeout();
  // Built again from the same object and method, to name the handler the constructor registered.
  net::NetworkBridge::Unregister(net::Protocol::S2C_ENTER_GAME, net::MsgHandler(this, &LoginImpl::OnEnterGame));
}

void LoginImpl::TapInit() {
  // Runs even when the login is held back, so a later Login() finds the store set up.
  StartStore(settings_.store, &OnAntiAddictionResult);
  // Reading the flag also clears it: after one HoldNextAutoLogin the next TapInit stops here and
  // the one after it logs in.
  if (std::exchange(holdAutoLogin_, false)) return;
  Login();
}

void LoginImpl::Login() {
  // The time-out of an earlier attempt must not end the connection about to be made.
  CancelTimeout();
  net::ZoNetwork::Instance()->Connect(settings_.serverAddress, settings_.serverPort,
                                      [this](int state) { OnConnected(state); });
}

void LoginImpl::Relogin() {
  if (theCurrent) theCurrent->Login();
}

void LoginImpl::OnConnected(int state) {
  if (state != 0) {
    engine::Log::Info("网络连接失败，请重试");
    return;
  }
  TapLogin();
}

void LoginImpl::TapLogin() { StoreLoginStep(&ContinueWithUser); }

void LoginImpl::AntiAddiction() {
  // A cancelled store login also gets this far, with no user, and the chain ends here.
  if (!theStoreUser) {
    engine::Log::Info("请先登录再认证");
    return;
  }
  store::AntiAddiction::Startup(store::StoreSdk::GetUserName(*theStoreUser));
  engine::Log::Info("AntiAddiction");
}

// Only a user that was found is stored; a failure or no login leaves the earlier value.
void LoginImpl::IsLogin() {
  store::StoreSdk::GetCurrentUser([](store::StoreOutcome<store::CloudUser> outcome) {
    if (outcome.failed()) {
      engine::Log::Info("判断登陆状态失败： message:{0}", ErrorText(outcome.error));
    } else if (outcome.value) {
      theStoreUser = outcome.value;
      engine::Log::Info("已登录");
    } else {
      engine::Log::Info("当前未登录");
    }
  });
}

void LoginImpl::OnAntiAddictionResult(int code, const std::string&) {
  // Logged before the check below, so refusals leave a line too.
  if (auto line = AntiAddictionLogLine(code); !line.empty()) engine::Log::Info("{}", line);
  if (code != store::AntiAddiction::kPlayAllowed) return;
  store::AntiAddiction::EnterGame();
  if (theCurrent) {
    // Overwrites a name given through SetUsername. Without a store user it becomes empty, which
    // LoginGame turns away.
    theCurrent->username_ = theStoreUser ? theStoreUser->userName : std::string();
    theCurrent->LoginGame();
  }
}

// The token goes along only when username_ is the store user's name; a different name is sent
// without one.
void LoginImpl::LoginGame() {
  if (username_.empty()) {
    engine::Log::Info("获取玩家登录失败 重新登录");
    return;
  }
  ::Login login;
  login.set_account(username_);
  login.set_channel("tap");
  // The store's access token proves the account to the game server; it is never logged.
  if (theStoreUser && theStoreUser->userName == username_) login.set_token(theStoreUser->accessToken);
  net::NetworkBridge::Send(net::Protocol::C2S_LOGIN, login);
  ArmTimeout();
}

void LoginImpl::ArmTimeout() {
  CancelTimeout();
  // With no connection there is no answer to wait for, so awaitingAnswer() stays false.
  if (!net::ZoNetwork::HasInstance() || !net::ZoNetwork::Instance()->IsConnect()) return;
  std::weak_ptr<LoginImpl*> weak = self_;
  // Tells attempts apart: if the expiry of number 1 is already posted when a second login arms
  // number 2, OnTimeout(1) sees the mismatch and leaves the new wait alone.
  const std::uint64_t armed = ++armed_;
  timeoutTask_ = net::ZoNetwork::Instance()->scheduler()->After(std::chrono::milliseconds(settings_.loginTimeoutMs),
                                                                [weak, armed] {
                                                                  // The scheduler may call from its own thread, so the
                                                                  // work is posted to the main thread, and only there
                                                                  // is the object looked up.
                                                                  foundation::Loom::In([weak, armed] {
                                                                    if (auto self = weak.lock())
                                                                      (*self)->OnTimeout(armed);
                                                                  });
                                                                });
}

void LoginImpl::CancelTimeout() {
  if (!timeoutTask_) return;
  if (net::ZoNetwork::HasInstance()) net::ZoNetwork::Instance()->scheduler()->Cancel(timeoutTask_);
  // Zero means no task, so cancelling twice does no harm; it is set even when the network object
  // is gone.
  timeoutTask_ = 0;
}

// Any answer ends the wait, whatever its code or contents.
void LoginImpl::OnEnterGame(int, const net::MessagePtr&) { CancelTimeout(); }

void LoginImpl::OnTimeout(std::uint64_t armed) {
  if (armed != armed_ || !timeoutTask_) return;  // answered or replaced meanwhile
  CancelTimeout();
  auto* network = net::ZoNetwork::Instance();
  // Without a connection nobody waits for the answer any more (the overlay gave up, say).
  if (!network->IsConnect()) return;
  engine::Log::Error("登录超时");
  // Closed before the event goes out, so a listener that starts a new login does not lose its new
  // connection here.
  network->Close();
  foundation::EventSystem::Dispatch(kLoginTimeoutEvent);
}

const std::optional<store::CloudUser>& LoginImpl::storeUser() { return theStoreUser; }

void LoginImpl::SetCurrent(LoginImpl* login) { theCurrent = login; }

LoginImpl* LoginImpl::current() { return theCurrent; }

void LoginImpl::Reset() {
  theStoreUser.reset();
  theCurrent = nullptr;
}

namespace {
// Clears the two statics at shutdown; Reset drops the pointer without deleting the object.
const engine::ResetOnShutdown resetLogin{"session.LoginImpl", &LoginImpl::Reset};
}  // namespace

}  // namespace session
