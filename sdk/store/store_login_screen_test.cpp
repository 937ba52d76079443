#include "sdk/store/store_login_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/ui/ui_camera.h"
#include "sdk/store/store_sdk.h"

namespace store {
namespace {

// Where the screen puts its widgets, in canvas units from the centre.
constexpr engine::Vector2 kName{0, 65};
constexpr engine::Vector2 kPassword{0, -35};
constexpr engine::Vector2 kConfirm{115, -150};
constexpr engine::Vector2 kCancel{-115, -150};

class StoreLoginScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Time::SetFixedStep(0.02f);
    engine::GameObject::Create("events")->AddComponent<engine::EventSystem>();
  }

  static void Click(engine::Vector2 p) {
    const auto at = engine::UICamera::CanvasToScreen(p);
    engine::Input::PointerMove(at);
    engine::Input::PointerDown(at);
    engine::Engine::RunFrame();
    engine::Input::PointerUp(at);
    engine::Engine::RunFrame();
  }
  static void Type(const std::string& text, engine::Vector2 field = kName) {
    Click(field);
    engine::Input::TypeText(text);
    engine::Engine::RunFrame();
  }
  // A name and the password "secret-pw".
  static void TypeBoth(const std::string& name) {
    Type(name);
    Type("secret-pw", kPassword);
  }

  // The answers' account names (none: cancelled); every password answered must be the typed one.
  void Ask() {
    screen_.Ask([this](std::optional<StoreCredentials> answer) {
      if (answer) {
        EXPECT_EQ(answer->password, "secret-pw");
      }
      answers_.push_back(answer ? std::optional<std::string>(answer->account) : std::nullopt);
    });
    engine::Engine::RunFrame();
  }

  StoreLoginScreen screen_;
  std::vector<std::optional<std::string>> answers_;
};

TEST_F(StoreLoginScreenTest, AnswersOnceWithTheTypedNameOrNoneAndCloses) {
  struct Case {
    const char* typed;
    engine::Vector2 button;
    std::optional<std::string> answer;
  };
  const Case cases[] = {
      {"alice", kConfirm, "alice"},
      {"  bob \t", kConfirm, "bob"},
      {"carol", kCancel, std::nullopt},
      {"", kCancel, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    answers_.clear();
    Ask();
    ASSERT_NE(screen_.root(), nullptr);
    EXPECT_NE(engine::GameObject::FindRoot("store_login"), nullptr);
    if (*c.typed) TypeBoth(c.typed);
    Click(c.button);
    ASSERT_EQ(answers_.size(), 1u);
    EXPECT_EQ(answers_[0], c.answer);
    EXPECT_EQ(screen_.root(), nullptr);
    EXPECT_EQ(engine::GameObject::FindRoot("store_login"), nullptr) << "the screen is gone after its answer";
    Click(c.button);
    EXPECT_EQ(answers_.size(), 1u) << "a closed screen answers nothing";
  }
}

TEST_F(StoreLoginScreenTest, ABlankNameOrPasswordKeepsTheScreenOpen) {
  Ask();
  Click(kConfirm);
  Type("   ");
  Click(kConfirm);
  Type("dave");
  Click(kConfirm);
  EXPECT_TRUE(answers_.empty()) << "no password yet";
  ASSERT_NE(screen_.root(), nullptr);
  Type("secret-pw", kPassword);
  Click(kConfirm);
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_EQ(answers_[0], "dave") << "the name as typed, without the blanks around it";
}

TEST_F(StoreLoginScreenTest, ASecondQuestionCancelsTheFirst) {
  Ask();
  Ask();
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_EQ(answers_[0], std::nullopt);
  TypeBoth("erin");
  Click(kConfirm);
  ASSERT_EQ(answers_.size(), 2u);
  EXPECT_EQ(answers_[1], "erin");
}

// The store's static state holds the screen past the engine's end: a quit frees the screen's
// objects, and the shutdown releases the screen only after every object is gone.
TEST_F(StoreLoginScreenTest, LetsGoOfItsObjectsWhenTheEngineEndsFirst) {
  struct Case {
    const char* name;
    void (*end)();
  };
  const Case cases[] = {
      {"a quit", [] {
         engine::Engine::Quit();
         engine::Engine::RunFrame();
       }},
      {"a shutdown", [] { engine::Engine::Shutdown(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = std::make_shared<StoreLoginScreen>();
    const std::weak_ptr<StoreLoginScreen> held = screen;
    StoreSdk::Init({});
    StoreSdk::SetLoginPrompt(std::move(screen));
    StoreSdk::Login([](auto) {});
    ASSERT_NE(held.lock()->root(), nullptr);
    c.end();
    if (auto s = held.lock()) {
      EXPECT_EQ(s->root(), nullptr) << "the engine freed the screen's root";
    }
    engine::Engine::Shutdown();
    EXPECT_TRUE(held.expired()) << "the store lets go of its screen at the shutdown";
  }
}

}  // namespace
}  // namespace store
