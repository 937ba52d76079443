/*
 * Drives the store trial screen as a user would: each test opens it on a fresh root object,
 * presses buttons through pointer input, runs frames, and reads the outcome from the label, the
 * captured log and the store's static state. A local store service answers the logins, and the
 * settings choose which anti-addiction result comes back. Screen size and the anti-addiction state
 * outlive a single screen, so the code that changes them between cases also puts them back.
 */
#include "client/session/antiaddiction_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "client/net/network_bridge.h"
#include "client/session/login_impl.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/memory_log_sink.h"
#include "engine/core/time.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/testing/temp_dir.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_camera.h"
#include "sdk/store/anti_addiction.h"
#include "sdk/store/store_sdk.h"
#include "server/local_store_service.h"

namespace session {
namespace {

// Repeats one recognisable word, so a search for "SecretToken" also catches a log line that prints
// just a part of the token.
constexpr const char* kToken = "SecretTokenSecretTokenSecretTokenSecret1";

// Window pixels, origin at the top left.
struct ScreenBox {
  float left, top, right, bottom;
  float width() const { return right - left; }
  float height() const { return bottom - top; }
};

// Grows a box around the corners, starting from inverted extremes so that the first corner sets
// all four sides. The camera measures y from the bottom, hence the flip: on a screen 1080 high, y
// 1000 becomes top 80.
ScreenBox BoxOf(const engine::GameObject* object) {
  ScreenBox box{1e9f, 1e9f, -1e9f, -1e9f};
  for (const auto& corner : object->transform().GetWorldCorners()) {
    const auto p = engine::UICamera::WorldToScreenPoint(corner);
    const float top = static_cast<float>(engine::Screen::height()) - p.y;
    box = {std::min(box.left, p.x), std::min(box.top, top), std::max(box.right, p.x), std::max(box.bottom, top)};
  }
  return box;
}

class AntiaddictionSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine::Application::SetDataPath(data_.path()));
    engine::Log::AddSink(log_);
    // Every frame advances game time by 20 ms, whatever the real speed of the machine.
    engine::Time::SetFixedStep(0.02f);
    auto* events = engine::GameObject::Create("events");
    events->AddComponent<engine::EventSystem>();
    // The event system must survive scene loads, or presses after a load would reach nothing.
    events->DontDestroyOnLoad();
    store_.Write("Scenes/start.json", R"({"name": "start", "roots": [{"name": "StartRoot"}]})");
    store_.Write("Scenes/other.json", R"({"name": "other", "roots": [{"name": "OtherRoot"}]})");
    engine::Resources::SetRoot(store_.path());
    // The order gives the build indices: start is 0, other is 1. The back button test relies on
    // both.
    engine::SceneManager::SetBuildScenes({"Scenes/start", "Scenes/other"});
  }
  void TearDown() override {
    engine::Log::RemoveSink(log_);
    // The layout test resizes the screen, and that size is global, so later tests get the usual
    // one back.
    engine::Screen::SetSize(1920, 1080);
  }

  // The anti-addiction number is the result the service will report; the default 500 is the one
  // that lets the player into the game.
  store::StoreSettings Settings(int antiAddiction = 500, std::string account = "pawfan") const {
    return {"abcdefghij01234567", kToken, storeService_.url(), "cn", antiAddiction, std::move(account)};
  }

  AntiaddictionScene* Open() { return Open(Settings()); }
  AntiaddictionScene* Open(store::StoreSettings settings) {
    root_ = engine::GameObject::Create("AntiaddictionScene");
    auto* scene = root_->AddComponent<AntiaddictionScene>(std::move(settings));
    // One frame runs before the screen is handed out, so its widgets have been through an update
    // when a test looks at them.
    engine::Engine::RunFrame();
    return scene;
  }

  engine::GameObject* Widget(const char* name) const {
    auto* widget = root_->Find(name);
    // EXPECT records the failure but does not stop the test, so a missing widget still comes back
    // as null.
    EXPECT_TRUE(widget) << name;
    return widget;
  }

  // Through the real raycast, so a misplaced button misses.
  void Press(const char* name, int framesAfter = 3) {
    const ScreenBox box = BoxOf(Widget(name));
    // BoxOf measures from the top while input measures from the bottom, so the centre's y is
    // flipped back here.
    const engine::Vector2 at{(box.left + box.right) / 2,
                             static_cast<float>(engine::Screen::height()) - (box.top + box.bottom) / 2};
    engine::Input::PointerMove(at);
    engine::Input::PointerDown(at);
    // Down and up fall in different frames, so the event system sees a press and then a release.
    engine::Engine::RunFrame();
    engine::Input::PointerUp(at);
    for (int i = 0; i < framesAfter; ++i) engine::Engine::RunFrame();
  }

  // Frames until the log shows `text`; the store login waits for the store's service.
  bool FramesUntilLogged(const std::string& text) {
    // The limit is real time, not frames, because the service answers on its own clock and the
    // fixed step would say nothing about how long that takes.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!log_->Contains(text) && std::chrono::steady_clock::now() < give_up) engine::Engine::RunFrame();
    // Asked again after the loop, so a line logged by the last frame before the deadline still
    // counts.
    return log_->Contains(text);
  }

  std::string LabelText() const { return root_->Find("_txt_label")->GetComponent<engine::Text>()->text(); }

  engine::testing::TempDir data_;
  engine::testing::TempDir store_;
  pawarena::server::LocalStoreService storeService_;
  std::shared_ptr<engine::MemoryLogSink> log_ = std::make_shared<engine::MemoryLogSink>();
  // Points to the screen opened last; Open replaces it without destroying the one before.
  engine::GameObject* root_ = nullptr;
};

struct ButtonCase {
  const char* name;
  const char* caption;
  int row;
  bool left;
  bool halfWidth;
};

// The left button of a row must come before the right one: the layout test stores the row's top
// from the left button and compares the right one with it.
const ButtonCase kButtons[] = {
    {"_bt_back_left", "返回", 0, true, true},
    {"_bt_back_right", "返回", 0, false, true},
    {"_bt_quick_verify", "快速认证", 1, true, false},
    {"_bt_exit", "登出", 1, false, false},
    {"_bt_age_range", "获取玩家年龄段", 2, true, false},
    {"_bt_remaining_time", "获取剩余时长(分钟)", 2, false, false},
    {"_bt_pay_limit", "检查消费上限", 3, true, false},
    {"_bt_login", "登录", 3, false, false},
    {"_bt_login_state", "登录状态", 4, true, false},
    {"_bt_logout", "退出登录", 4, false, false},
    {"_bt_profile", "获取用户信息", 5, true, false},
};

TEST_F(AntiaddictionSceneTest, ButtonsCarryTheirCaptionsAndAreSizedFromTheScreenEveryFrame) {
  Open();
  EXPECT_EQ(LabelText(), "");
  struct Size {
    int width, height;
  };
  // 16:9, then narrower and wider shapes, then odd sizes that the integer divisions round down.
  for (const Size screen : {Size{1920, 1080}, Size{1000, 900}, Size{2400, 700}, Size{1283, 777}}) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    engine::Screen::SetSize(screen.width, screen.height);
    engine::Engine::RunFrame();
    // Integer division comes first, as in the sizes expected of the screen: 1283 / 5 * 2 is 512,
    // not 513.2, and 777 / 25 is 31.
    const float width = static_cast<float>(screen.width / 5 * 2);
    const float height = static_cast<float>(screen.height / 25);
    const float centre = static_cast<float>(screen.width) / 2;
    const float scale = engine::UICamera::scaleFactor();
    float rowTop[6] = {};
    for (const auto& b : kButtons) {
      SCOPED_TRACE(b.name);
      auto* button = Widget(b.name);
      ASSERT_TRUE(button);
      auto* caption = button->GetComponentInChildren<engine::Text>();
      ASSERT_TRUE(caption);
      EXPECT_EQ(caption->text(), b.caption);
      // Font sizes are in canvas units, so they are scaled to pixels first: at a scale factor of
      // 0.5, a size of 40 gives the expected 20.
      EXPECT_NEAR(caption->fontSize() * scale, 20, 0.5f) << "button font in pixels";
      const ScreenBox box = BoxOf(button);
      EXPECT_NEAR(box.width(), b.halfWidth ? width / 2 : width, 0.01f);
      EXPECT_NEAR(box.height(), height, 0.01f);
      if (b.left) {
        EXPECT_LE(box.right, centre);
        // The gap to the centre must be less than one button height. At 1920x1080 the height is
        // 43, so the right edge lies above 917 and at most at 960.
        EXPECT_GT(box.right, centre - height) << "next to the centre";
        rowTop[b.row] = box.top;
      } else {
        EXPECT_GE(box.left, centre);
        EXPECT_LT(box.left, centre + height) << "next to the centre";
        EXPECT_NEAR(box.top, rowTop[b.row], 0.01f) << "beside its pair";
      }
      if (b.row > 0) {
        EXPECT_GE(box.top, rowTop[b.row - 1] + height - 0.01f) << "below the row above";
      }
      EXPECT_GE(box.top, 0);
    }
    const ScreenBox label = BoxOf(Widget("_txt_label"));
    // Row 5 has a left button only, which is enough to set its top.
    EXPECT_GE(label.top, rowTop[5] + height - 0.01f) << "the label is below the buttons";
    EXPECT_LE(label.bottom, static_cast<float>(screen.height) + 0.01f);
    EXPECT_NEAR(root_->Find("_txt_label")->GetComponent<engine::Text>()->fontSize() * scale, 30, 0.5f);
  }
}

TEST_F(AntiaddictionSceneTest, StartsTheStoreWithoutShowingOrLoggingTheToken) {
  Open();
  EXPECT_TRUE(store::StoreSdk::isInitialized());
  EXPECT_EQ(store::StoreSdk::settings().clientId, "abcdefghij01234567");
  EXPECT_EQ(store::StoreSdk::settings().region, "cn");
  Press("_bt_login");
  ASSERT_TRUE(FramesUntilLogged("login sucess:pawfan"));
  Press("_bt_profile");
  // The client id must be in the log: this shows that store lines are captured at all, so the
  // missing token below means something.
  EXPECT_TRUE(log_->Contains("abcdefghij01234567"));
  EXPECT_FALSE(log_->Contains("SecretToken"));
  EXPECT_EQ(LabelText().find("SecretToken"), std::string::npos);
}

TEST_F(AntiaddictionSceneTest, ProfileButtonShowsTheProfileJsonInTheLabelAndLogsIt) {
  Open();
  Press("_bt_profile");
  EXPECT_EQ(LabelText(), "") << "no account yet: nothing to show";
  // The failure goes to the log only; the label keeps its empty text.
  EXPECT_TRUE(log_->Contains("profile failed: no account logged in"));

  Press("_bt_login");
  EXPECT_TRUE(FramesUntilLogged("login sucess:pawfan"));
  EXPECT_FALSE(log_->Contains("AntiAddiction")) << "the login button stops before the anti-addiction start-up";
  Press("_bt_profile");
  const std::string shown = LabelText();
  EXPECT_NE(shown.find(R"("name":"pawfan")"), std::string::npos) << shown;
  // The logged line must carry exactly the label's text, once; the earlier "profile failed" line
  // does not match this prefix.
  EXPECT_EQ(log_->Count("profile: " + shown), 1) << shown;
}

// Runs the quick verification once per result code and checks the logged line, the service's
// in-game state and that the game's own login stays untouched. Code 777 stands for a result
// without a line of its own: nothing is logged and the player is not let in.
TEST_F(AntiaddictionSceneTest, QuickVerifyLogsTheResultAndEntersTheGameOnlyOnFiveHundredWithoutAGameLogin) {
  struct Case {
    int result;
    const char* line;  // empty: nothing logged
  };
  const Case cases[] = {
      {500, "AntiAddiction： 玩家登录后判断当前玩家可以进行游戏"},
      {1000, "AntiAddiction： 退出账号   "},
      {1001, "AntiAddiction： 点击切换账号按钮"},
      {1030, "AntiAddiction： 未成年玩家当前无法进行游戏"},
      {1095, "AntiAddiction： 未成年允许游戏弹窗  "},
      {9002, "AntiAddiction： 实名过程中点击了关闭实名窗"},
      {777, ""},
  };
  // The game's own login object is there with a name, so a result routed to it would send.
  LoginImpl game(LoginSettings{});
  game.SetUsername("pawfan");
  LoginImpl::SetCurrent(&game);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    // The sink keeps lines from the previous case, which would spoil the counts below.
    log_->Clear();
    Open(Settings(c.result));
    Press("_bt_quick_verify");
    EXPECT_EQ(store::AntiAddiction::currentUser(), "Player_unique_Identifier1");
    if (*c.line) {
      EXPECT_EQ(log_->Count(c.line), 1);
    }
    // Counts the common prefix, so a second line for another result would fail here even if the
    // expected one is present.
    EXPECT_EQ(log_->Count("AntiAddiction："), *c.line ? 1 : 0) << "one line of the service's results at most";
    EXPECT_EQ(store::AntiAddiction::inGame(), c.result == 500);
    EXPECT_FALSE(log_->Contains("send cmd"));
    EXPECT_FALSE(log_->Contains("获取玩家登录失败"));
    EXPECT_EQ(game.username(), "pawfan");
    engine::GameObject::Destroy(root_);
    // The service's user and in-game state are static and would otherwise carry over into the next
    // case.
    store::AntiAddiction::Reset();
    engine::Engine::RunFrame();
  }
}

TEST_F(AntiaddictionSceneTest, LogOutOfTheServiceReportsTheLeaveLine) {
  Open();
  Press("_bt_quick_verify");
  // Being in the game first is what gives the check after the exit its meaning.
  ASSERT_TRUE(store::AntiAddiction::inGame());
  Press("_bt_exit");
  // Leaving logs the same line as result code 1000 in the quick verification test.
  EXPECT_EQ(log_->Count("AntiAddiction： 退出账号   "), 1);
  EXPECT_FALSE(store::AntiAddiction::inGame());
  EXPECT_EQ(store::AntiAddiction::currentUser(), "");
}

TEST_F(AntiaddictionSceneTest, BothBackButtonsLoadTheFirstScene) {
  for (const char* back : {"_bt_back_left", "_bt_back_right"}) {
    SCOPED_TRACE(back);
    // Starts from scene 1, so that ending in scene 0 proves the button loaded it.
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow(1));
    Open();
    Press(back, 1);
    EXPECT_EQ(engine::SceneManager::activeScene().buildIndex, 0);
    EXPECT_TRUE(engine::GameObject::FindRoot("StartRoot"));
    EXPECT_FALSE(engine::GameObject::FindRoot("AntiaddictionScene")) << "the screen went with its scene";
  }
}

}  // namespace
}  // namespace session
