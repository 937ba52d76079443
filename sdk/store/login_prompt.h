#pragma once

#include <functional>
#include <optional>
#include <string>

namespace store {

// What the store's login screen asks for. The nickname is what other players see; empty lets
// the store choose one.
struct StoreCredentials {
  std::string account;
  std::string password;
  std::string nickname;
};

// The store's own login screen: asks the player for an account name and its password. The
// answer is none when the player cancelled. The client's app installs one drawn with the
// engine's widgets.
class LoginPrompt {
 public:
  virtual ~LoginPrompt() = default;
  virtual void Ask(std::function<void(std::optional<StoreCredentials> answer)> answer) = 0;
};

}  // namespace store
