/*
 * Carries out the store side of the login chain and turns result codes and captured exceptions
 * into log text. It keeps no state: StoreLoginStep asks for the current user and falls back to
 * RunStoreLogin, and `next` travels inside the store's callbacks until one of them calls it.
 */
#include "client/session/login_steps.h"

#include <utility>

#include "engine/core/log.h"
#include "sdk/store/anti_addiction.h"
#include "sdk/store/store_error.h"
#include "sdk/store/store_sdk.h"

namespace session {
namespace {

using Next = std::function<void(std::optional<store::CloudUser>)>;

void RunStoreLogin(Next next) {
  engine::Log::Info("当前未登录");
  engine::Log::Info("尝试登录1");
  store::StoreSdk::Login([next = std::move(next)](store::StoreOutcome<store::CloudUser> outcome) {
    if (outcome.failed()) {
      // The error comes as an exception_ptr, so it must be rethrown to learn its type. Only a
      // StoreError has a code to log; any other type goes on without a line, and both end in
      // `next` without a user.
      try {
        std::rethrow_exception(outcome.error);
      } catch (const store::StoreError& e) {
        engine::Log::Info("get AccessToken exception:{0} message:{1}", e.code(), e.what());
      } catch (...) {}
      next(std::nullopt);
      return;
    }
    engine::Log::Info("login sucess:{0}", outcome.value->userName);
    next(outcome.value);
  });
}

}  // namespace

void StartStore(const store::StoreSettings& settings, store::AntiAddiction::ResultCallback onResult) {
  store::StoreSdk::Init(settings);
  store::AntiAddiction::Init({settings.clientId, /*useStoreLogin=*/true, /*showSwitchAccount=*/true},
                             std::move(onResult));
}

void StoreLoginStep(Next next) {
  store::StoreSdk::GetCurrentUser([next = std::move(next)](store::StoreOutcome<store::CloudUser> outcome) {
    if (outcome.failed()) {
      engine::Log::Info("判断登陆状态失败： message:{0}", ErrorText(outcome.error));
      return;
    }
    if (outcome.value) {
      next(outcome.value);
    } else {
      // The lambda is not mutable, so `next` is const here and gets copied, not moved.
      RunStoreLogin(next);
    }
  });
}

std::string_view AntiAddictionLogLine(int code) {
  switch (code) {
    case store::AntiAddiction::kPlayAllowed:
      return "AntiAddiction： 玩家登录后判断当前玩家可以进行游戏";
    case store::AntiAddiction::kLoggedOut:
      return "AntiAddiction： 退出账号   ";
    case store::AntiAddiction::kSwitchAccount:
      return "AntiAddiction： 点击切换账号按钮";
    case store::AntiAddiction::kPeriodRestrict:
      return "AntiAddiction： 未成年玩家当前无法进行游戏";
    case store::AntiAddiction::kDurationLimit:
      return "AntiAddiction： 未成年允许游戏弹窗  ";
    case store::AntiAddiction::kRealNameStop:
      return "AntiAddiction： 实名过程中点击了关闭实名窗";
    default:
      // OnAntiAddictionResult takes the empty view as a sign to log nothing.
      return {};
  }
}

std::string ErrorText(const std::exception_ptr& error) {
  try {
    // The pointer must hold an exception, since rethrowing a null one is undefined; callers check
    // failed() first.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace session
