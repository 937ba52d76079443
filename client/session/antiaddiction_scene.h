#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "sdk/store/store_settings.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace session {

// A screen for trying the store SDK by hand, in a scene of its own; no page of the game leads
// here. Its creation starts the store and its anti-addiction service as the login chain does.
// The buttons stand in pairs left and right of the screen's centre, sized from the screen in
// pixels every frame, so a resized window is followed; `label` is shown below them.
class AntiaddictionScene : public engine::Component {
 public:
  explicit AntiaddictionScene(store::StoreSettings settings);

  std::string label;

  static constexpr int kButtonFontSize = 20;
  static constexpr int kLabelFontSize = 30;
  static constexpr const char* kQuickVerifyIdentifier = "Player_unique_Identifier1";
  static constexpr long kPayLimitAmount = 10000;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct ButtonEntry;
  static const std::vector<ButtonEntry>& Buttons();
  static void OnAntiAddictionResult(int code, const std::string& message);
  void FetchProfile();
  void Place();

  store::StoreSettings settings_;
  // Store completions that arrive after the screen is gone find this false.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::vector<engine::GameObject*> buttons_;
  engine::GameObject* background_ = nullptr;
  engine::Text* labelText_ = nullptr;
};

}  // namespace session
