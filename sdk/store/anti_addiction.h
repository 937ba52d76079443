#pragma once

#include <functional>
#include <string>

namespace store {

struct AntiAddictionConfig {
  std::string gameId;
  bool useStoreLogin = true;
  bool showSwitchAccount = true;
};

// The store's anti-addiction service, standing in for real-name and play-time checks. Its
// start-up reports the result code of the store settings (500 by default) through the
// callback, on a later frame, on the main thread.
class AntiAddiction {
 public:
  using ResultCallback = std::function<void(int code, const std::string& message)>;

  static constexpr int kPlayAllowed = 500;
  static constexpr int kLoggedOut = 1000;
  static constexpr int kSwitchAccount = 1001;
  static constexpr int kPeriodRestrict = 1030;
  static constexpr int kDurationLimit = 1095;
  static constexpr int kRealNameStop = 9002;

  static void Init(AntiAddictionConfig config, ResultCallback callback);
  static void Startup(const std::string& userIdentifier);
  static void EnterGame();
  static void LeaveGame();
  // The user leaves the account: reported as 1000.
  static void Exit();

  static bool inGame();
  static const std::string& currentUser();
  static int AgeRange();  // -1 while no user has been verified
  static int RemainingMinutes();
  static void CheckPayLimit(long amount, std::function<void(bool allowed)> done,
                            std::function<void(const std::string& error)> failed);

  static void Reset();
};

}  // namespace store
