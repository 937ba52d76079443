#pragma once

#include <functional>
#include <optional>
#include <string>

namespace store {

// The store's own login screen: asks the player for an account name. The answer is none when
// the player cancelled. The client's app installs one drawn with the engine's widgets.
class LoginPrompt {
 public:
  virtual ~LoginPrompt() = default;
  virtual void Ask(std::function<void(std::optional<std::string> name)> answer) = 0;
};

}  // namespace store
