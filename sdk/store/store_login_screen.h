#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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
// The engine may destroy the screen first (a quit, a shutdown); the screen then lets go of it, so
// releasing the prompt afterwards touches nothing the engine freed.
class StoreLoginScreen : public LoginPrompt {
 public:
  ~StoreLoginScreen() override;
  void Ask(std::function<void(std::optional<StoreCredentials> answer)> answer) override;

  // The screen's root while it is shown ("store_login"), else null.
  engine::GameObject* root() const { return *root_; }

 private:
  void Answer(std::optional<StoreCredentials> answer);
  void Close();

  // Shared with the engine's destroy listener, which clears it when the engine frees the root.
  std::shared_ptr<engine::GameObject*> root_ = std::make_shared<engine::GameObject*>(nullptr);
  std::int64_t destroyListener_ = 0;
  std::function<void(std::optional<StoreCredentials>)> answer_;
};

}  // namespace store
