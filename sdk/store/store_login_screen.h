#pragma once

#include <functional>
#include <optional>
#include <string>

#include "sdk/store/login_prompt.h"

namespace engine {
class GameObject;
}

namespace store {

// The store's own login screen, drawn with the engine's widgets over everything else: a name
// and a password field, a confirm and a cancel button. Confirm with a blank name or password
// keeps the screen open.
class StoreLoginScreen : public LoginPrompt {
 public:
  ~StoreLoginScreen() override;
  void Ask(std::function<void(std::optional<StoreCredentials> answer)> answer) override;

  // The screen's root while it is shown ("store_login"), else null.
  engine::GameObject* root() const { return root_; }

 private:
  void Answer(std::optional<StoreCredentials> answer);

  engine::GameObject* root_ = nullptr;
  std::function<void(std::optional<StoreCredentials>)> answer_;
};

}  // namespace store
