#include "sdk/store/anti_addiction.h"

#include "engine/core/log.h"
#include "engine/core/reset_registry.h"
#include "sdk/store/main_thread_queue.h"
#include "sdk/store/store_sdk.h"

namespace store {
namespace {

struct ServiceState {
  bool initialized = false;
  AntiAddictionConfig config;
  AntiAddiction::ResultCallback callback;
  std::string user;
  bool inGame = false;
};

ServiceState& State() {
  static ServiceState state;
  return state;
}

std::string MessageFor(int code) {
  switch (code) {
    case AntiAddiction::kPlayAllowed:
      return "play allowed";
    case AntiAddiction::kLoggedOut:
      return "logged out";
    case AntiAddiction::kSwitchAccount:
      return "switch account";
    case AntiAddiction::kPeriodRestrict:
      return "minor outside allowed hours";
    case AntiAddiction::kDurationLimit:
      return "minor play time notice";
    case AntiAddiction::kRealNameStop:
      return "real-name verification closed";
    default:
      return "anti-addiction result " + std::to_string(code);
  }
}

void Report(int code) {
  MainThreadQueue::Post([code] {
    // The callback of the set-up current when the result arrives, as the service keeps one.
    auto callback = State().callback;
    if (callback) callback(code, MessageFor(code));
  });
}

}  // namespace

void AntiAddiction::Init(AntiAddictionConfig config, ResultCallback callback) {
  auto& s = State();
  s.initialized = true;
  s.config = std::move(config);
  s.callback = std::move(callback);
}

void AntiAddiction::Startup(const std::string& userIdentifier) {
  auto& s = State();
  if (!s.initialized || !StoreSdk::isInitialized()) {
    engine::Log::Error("anti-addiction: start-up before set-up");
    return;
  }
  s.user = userIdentifier;
  Report(StoreSdk::settings().antiAddictionResult);
}

void AntiAddiction::EnterGame() { State().inGame = true; }

void AntiAddiction::LeaveGame() { State().inGame = false; }

void AntiAddiction::Exit() {
  auto& s = State();
  s.user.clear();
  s.inGame = false;
  if (s.initialized) Report(kLoggedOut);
}

bool AntiAddiction::inGame() { return State().inGame; }

const std::string& AntiAddiction::currentUser() { return State().user; }

int AntiAddiction::AgeRange() { return State().user.empty() ? -1 : 18; }

int AntiAddiction::RemainingMinutes() { return State().user.empty() ? 0 : 24 * 60; }

void AntiAddiction::CheckPayLimit(long amount, std::function<void(bool)> done,
                                  std::function<void(const std::string&)> failed) {
  if (State().user.empty()) {
    MainThreadQueue::Post([failed = std::move(failed)] {
      if (failed) failed("no verified user");
    });
    return;
  }
  MainThreadQueue::Post([done = std::move(done), amount] {
    if (done) done(amount >= 0);
  });
}

void AntiAddiction::Reset() { State() = ServiceState{}; }

namespace {
const engine::ResetOnShutdown resetAntiAddiction{"store.AntiAddiction", &AntiAddiction::Reset};
}  // namespace

}  // namespace store
