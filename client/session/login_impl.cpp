#include "client/session/login_impl.h"

#include "client/net/Player.pb.h"
#include "client/net/network_bridge.h"
#include "client/net/protocol.h"
#include "client/net/zo_network.h"
#include "engine/core/log.h"
#include "sdk/store/anti_addiction.h"
#include "sdk/store/store_error.h"
#include "sdk/store/store_sdk.h"

namespace session {
namespace {

std::optional<store::CloudUser> theStoreUser;
LoginImpl* theCurrent = nullptr;

std::string ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// Steps 5 on: whatever the store login gave (maybe nothing) goes to the anti-addiction check.
void ContinueWithUser(std::optional<store::CloudUser> user) {
  engine::Log::Info("已登录");
  theStoreUser = std::move(user);
  LoginImpl::AntiAddiction();
}

void RunStoreLogin() {
  engine::Log::Info("当前未登录");
  engine::Log::Info("尝试登录1");
  store::StoreSdk::Login([](store::StoreOutcome<store::CloudUser> outcome) {
    if (outcome.failed()) {
      try {
        std::rethrow_exception(outcome.error);
      } catch (const store::StoreError& e) {
        engine::Log::Info("get AccessToken exception:{0} message:{1}", e.code(), e.what());
      } catch (...) {
      }
      ContinueWithUser(std::nullopt);
      return;
    }
    engine::Log::Info("login sucess:{0}", outcome.value->userName);
    ContinueWithUser(outcome.value);
  });
}

}  // namespace

LoginImpl::LoginImpl(LoginSettings settings) : settings_(std::move(settings)) {}

void LoginImpl::TapInit() {
  store::StoreSdk::Init(settings_.store);
  store::AntiAddiction::Init({settings_.store.clientId, true, true}, &OnAntiAddictionResult);
  Login();
}

void LoginImpl::Login() {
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

void LoginImpl::TapLogin() {
  store::StoreSdk::GetCurrentUser([](store::StoreOutcome<store::CloudUser> outcome) {
    if (outcome.failed()) {
      engine::Log::Info("判断登陆状态失败： message:{0}", ErrorText(outcome.error));
      return;
    }
    if (outcome.value) {
      ContinueWithUser(outcome.value);
    } else {
      RunStoreLogin();
    }
  });
}

void LoginImpl::AntiAddiction() {
  if (!theStoreUser) {
    engine::Log::Info("请先登录再认证");
    return;
  }
  store::AntiAddiction::Startup(store::StoreSdk::GetUserName(*theStoreUser));
  engine::Log::Info("AntiAddiction");
}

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
  switch (code) {
    case store::AntiAddiction::kPlayAllowed:
      engine::Log::Info("AntiAddiction： 玩家登录后判断当前玩家可以进行游戏");
      store::AntiAddiction::EnterGame();
      if (theCurrent) {
        theCurrent->username_ = theStoreUser ? theStoreUser->userName : std::string();
        theCurrent->LoginGame();
      }
      break;
    case store::AntiAddiction::kLoggedOut:
      engine::Log::Info("AntiAddiction： 退出账号   ");
      break;
    case store::AntiAddiction::kSwitchAccount:
      engine::Log::Info("AntiAddiction： 点击切换账号按钮");
      break;
    case store::AntiAddiction::kPeriodRestrict:
      engine::Log::Info("AntiAddiction： 未成年玩家当前无法进行游戏");
      break;
    case store::AntiAddiction::kDurationLimit:
      engine::Log::Info("AntiAddiction： 未成年允许游戏弹窗  ");
      break;
    case store::AntiAddiction::kRealNameStop:
      engine::Log::Info("AntiAddiction： 实名过程中点击了关闭实名窗");
      break;
    default:
      break;
  }
}

void LoginImpl::LoginGame() {
  if (username_.empty()) {
    engine::Log::Info("获取玩家登录失败 重新登录");
    return;
  }
  ::Login login;
  login.set_account(username_);
  login.set_channel("tap");
  net::NetworkBridge::Send(net::Protocol::C2S_LOGIN, login);
}

const std::optional<store::CloudUser>& LoginImpl::storeUser() { return theStoreUser; }

void LoginImpl::SetCurrent(LoginImpl* login) { theCurrent = login; }

LoginImpl* LoginImpl::current() { return theCurrent; }

void LoginImpl::Reset() {
  theStoreUser.reset();
  theCurrent = nullptr;
}

}  // namespace session
