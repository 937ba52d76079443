/*
 * Drives the shared pages through the UIManager singleton and checks what a player would notice:
 * labels, visible buttons, slider values, sounds and log lines. The fixture registers the pages
 * before each test body, so a test opens a page by its key, presses its widgets and reads the
 * result from the page's public members. Frames advances the engine by a fixed step, which turns
 * elapsed time into a count of frames.
 */
#include <gtest/gtest.h>

#include "client/ui/comm_alert.h"
#include "client/ui/game_loading.h"
#include "client/ui/game_wait.h"
#include "client/ui/notice.h"
#include "client/ui/privacy_panel.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_test_support.h"
#include "client/ui/ui_widgets.h"
#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/ui_camera.h"

namespace ui {
namespace {

using testing::Click;

class CommonPages : public ::testing::Test, public testing::UIFixture {
 protected:
  // The page groups stand above this layer and are not linked here: their keys are logged as
  // missing instead of stopping the start.
  CommonPages() {
    // Ten frames make one second of game time, so tween progress does not depend on the speed of
    // the machine.
    engine::Time::SetFixedStep(0.1f);
    engine::Application::SetStrictStart(false);
    UIPanleName::Init();
    // Strict again right after Init: the leniency covers the registration alone.
    engine::Application::SetStrictStart(true);
  }
  // The step is static and would otherwise carry over into later tests of the same process.
  ~CommonPages() override { engine::Time::SetFixedStep(0); }
  template <typename T>
  T* Page(const char* key) {
    // Null when the page is not a T; the tests use the pointer unchecked, so key and type must
    // match.
    return dynamic_cast<T*>(manager->Find(key));
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::RunFrame();
  }
  // Each call gives the same page object, so a pointer from an earlier opening still serves after
  // the next one.
  CommAlert* OpenAlert(MsgAlert alert) {
    manager->OpenAlert(alert);
    return Page<CommAlert>("game.comm_alert");
  }

  // Fetched once the UIFixture base is built and before the constructor body calls Init.
  UIManager* manager = UIManager::Instance();
};

TEST_F(CommonPages, RegisteredInTheirOrderOnTheirLayers) {
  std::vector<std::string> keys;
  for (const auto& [key, page] : manager->Pages()) keys.push_back(key);
  // The whole list is compared, so a page added, dropped or moved in the registration fails here.
  EXPECT_EQ(keys, (std::vector<std::string>{"game.comm_mask", "game.comm_alert", "ui.game_loading", "ui.notice",
                                            "ui.privacy_panel"}));
  EXPECT_EQ(manager->Find("game.comm_mask")->uiType, UIType::Pop);
  EXPECT_EQ(manager->Find("ui.game_loading")->uiType, UIType::Pop);
  // Notice and PrivacyPanel set no uiType and get Normal from UIBase.
  EXPECT_EQ(manager->Find("ui.notice")->uiType, UIType::Normal);
  EXPECT_EQ(manager->Find("ui.privacy_panel")->uiType, UIType::Normal);
}

// The order of the rows matters. The fourth sets the title "标题二", which the fifth and sixth still
// expect although they pass other titles; the fifth sets the label "确定", which the sixth still
// expects.
TEST_F(CommonPages, AlertButtonsFollowTheMessageType) {
  struct Case {
    const char* name;
    MsgAlert alert;
    // Whether bt_ok shows, and whether the bt_yes and bt_no pair does; in each row exactly one of
    // the two is true.
    bool ok, yesNo;
    const char* yesLabel;
    const char* title;
  };
  // With callOK false the function stays empty, which is how the second row gets the yes/no pair
  // in spite of its OK type.
  auto with = [](AlertMsgType type, bool callOK, std::optional<std::string> yes, std::optional<std::string> title) {
    MsgAlert a;
    a.msgType = type;
    a.msg = "内容";
    if (callOK) a.callOK = [] {};
    a.msgYES = std::move(yes);
    a.msgNO = "取消";
    a.msgTitle = std::move(title);
    return a;
  };
  // One alert page across the cases: labels and titles carry over as the dialog keeps them.
  const Case cases[] = {
      {"OK type with its action", with(AlertMsgType::TitleOK, true, "好", {}), true, false, "好", "提示"},
      {"OK type without an action", with(AlertMsgType::TitleOK, false, "是", {}), false, true, "是", "提示"},
      {"yes type without a yes text", with(AlertMsgType::TitleYes, false, std::nullopt, "标题一"), false, true, "",
       "提示"},
      {"title type keeps the yes label", with(AlertMsgType::Title, false, "不显示", "标题二"), false, true, "",
       "标题二"},
      {"yes type keeps the title", with(AlertMsgType::TitleYes, true, "确定", "不显示"), false, true, "确定", "标题二"},
      {"type unset changes neither", with(static_cast<AlertMsgType>(0), false, "x", "y"), false, true, "确定",
       "标题二"},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, as the checks below are shared by all rows.
    SCOPED_TRACE(c.name);
    // The alert is not closed between rows, so each opening lands on a page that is still showing.
    auto* alert = OpenAlert(c.alert);
    EXPECT_EQ(GetLabel(alert->txt), "内容");
    EXPECT_EQ(alert->bt_ok->activeSelf(), c.ok);
    EXPECT_EQ(alert->bt_yes->activeSelf(), c.yesNo);
    EXPECT_EQ(alert->bt_no->activeSelf(), c.yesNo);
    EXPECT_EQ(GetLabel(alert->bt_yes), c.yesLabel);
    EXPECT_EQ(GetLabel(alert->txt_title), c.title);
  }
}

TEST_F(CommonPages, AlertActionsRunOnceWithTheClickSound) {
  int yes = 0, no = 0;
  MsgAlert a;
  a.msgType = AlertMsgType::TitleYes;
  a.callYES = [&] { ++yes; };
  a.callNO = [&] { ++no; };
  auto* alert = OpenAlert(a);
  Click(alert->bt_yes);
  Click(alert->bt_yes);
  Click(alert->bt_no);
  EXPECT_EQ(yes, 1);
  // Yes was answered before, yet no still runs: each button uses up its own action.
  EXPECT_EQ(no, 1);
  // One sound per press, the second press on yes included, though that one runs no action.
  EXPECT_EQ(sounds.size(), 3u);
  EXPECT_TRUE(alert->isOpening);  // the alert never closes itself

  // An action that opens the next alert keeps that alert's actions.
  int second = 0;
  // This runs inside the click on yes. Were the page to clear its actions after the call instead
  // of before it, the next alert's action would be wiped and second would stay 0.
  a.callYES = [&] {
    MsgAlert next;
    next.msgType = AlertMsgType::TitleYes;
    next.callYES = [&] { ++second; };
    manager->OpenAlert(next);
  };
  OpenAlert(a);
  Click(alert->bt_yes);
  // The first click opened the next alert; this one runs that alert's own action.
  Click(alert->bt_yes);
  EXPECT_EQ(second, 1);
  manager->CloseAlert();
  EXPECT_FALSE(alert->isOpening);
}

TEST_F(CommonPages, LoadingBarFillsInTwoSecondsThenCloses) {
  int callbacks = 0;
  manager->OpenGameLoading({}, [&] { ++callbacks; });
  auto* loading = Page<GameLoading>("ui.game_loading");
  EXPECT_EQ(callbacks, 1);  // at once, not when the bar is full
  EXPECT_EQ(GetSliderValue(loading->slider), 0);
  // 10 frames of 0.1 s are 1 s of the 2 s fill, hence 0.5.
  Frames(10);
  EXPECT_NEAR(GetSliderValue(loading->slider), 0.5f, 1e-4);
  EXPECT_TRUE(loading->isOpening);
  Frames(10);
  EXPECT_FALSE(loading->isOpening);
  // Read after the closing: hiding the page leaves the bar at its end value.
  EXPECT_NEAR(GetSliderValue(loading->slider), 1, 1e-6);
  EXPECT_TRUE(log->Contains("GameLoad OnHide"));
  manager->OpenGameLoading();
  Frames(1);
  // One frame gives 0.1 / 2 = 0.05; a bar that did not restart would still stand at 1.
  EXPECT_LT(GetSliderValue(loading->slider), 0.1f);  // every showing fills anew
}

TEST_F(CommonPages, WaitMaskTakesEveryPointerEvent) {
  // Placed on the normal layer, while the mask belongs to the pop layer.
  auto* below = engine::GameObject::Create("button", manager->mNormal);
  below->AddComponent<engine::Image>();
  int clicks = 0;
  below->AddComponent<engine::Button>()->onClick().AddListener([&] { ++clicks; });
  // Goes through the input system at a screen point, so whatever lies on top can take the press.
  // Press and release each get a frame of their own.
  auto tap = [&] {
    engine::Input::PointerDown(engine::UICamera::CanvasToScreen({0, 0}));
    Frames(1);
    engine::Input::PointerUp(engine::UICamera::CanvasToScreen({0, 0}));
    Frames(1);
  };
  tap();
  // Shows that the tap reaches the button without the mask; otherwise the unchanged count below
  // would prove nothing.
  EXPECT_EQ(clicks, 1);
  manager->OpenWaitPage();
  tap();
  EXPECT_EQ(clicks, 1);
  manager->CloseWaitPage();
  EXPECT_TRUE(log->Contains("WaitPage OnHide"));
  tap();
  EXPECT_EQ(clicks, 2);
}

TEST_F(CommonPages, PrivacyPageSwitchesBoxesAndAnswersOncePerOpening) {
  auto* privacy = manager->OpenPage<PrivacyPanel>("ui.privacy_panel");
  int yes = 0;
  privacy->yesCallback = [&] { ++yes; };
  Click(privacy->btn_yinsi);
  EXPECT_TRUE(privacy->privacyroot->activeSelf());
  EXPECT_FALSE(privacy->alertRoot->activeSelf());
  Click(privacy->btn_close1);
  EXPECT_FALSE(privacy->privacyroot->activeSelf());
  EXPECT_TRUE(privacy->alertRoot->activeSelf());
  Click(privacy->btn_yes);
  Click(privacy->btn_yes);
  EXPECT_EQ(yes, 1);
  // Both presses arrived and were logged, so the single callback is due to the page and not to a
  // lost click.
  EXPECT_EQ(log->Count("OnYes"), 2);
  manager->ClosePage("ui.privacy_panel");
  // A new opening runs OnShow, which allows one more answer; yesCallback is still the one set
  // above.
  manager->OpenPage("ui.privacy_panel");
  Click(privacy->btn_yes);
  EXPECT_EQ(yes, 2);
  Click(privacy->btn_no);
  // No is not bound by the single answer: it quits even though yes was pressed in this opening.
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(log->Contains("OnNo"));
}

TEST_F(CommonPages, NoticeShowsItsTextAndGoesOnToTheLoginPage) {
  // Gives the login page a bare object for a view; other paths still go to InstantiateView.
  UIServices::Get().instantiate = [](const std::string& path, engine::GameObject* parent) {
    return path == "UI/game_login" ? engine::GameObject::Create("game_login", parent) : InstantiateView(path, parent);
  };
  auto login = std::make_unique<testing::ProbePage>("UI/game_login", UIType::Normal);
  // Taken before the move below, which leaves login empty and hands the page to the manager.
  auto* loginPage = login.get();
  // The key must be the one Notice::OnBack opens.
  manager->AddUICache("game.game_login", std::move(login));
  auto* notice = manager->OpenPage<Notice>("ui.notice", std::string("今晚维护"));
  EXPECT_EQ(GetLabel(notice->txt_content), "今晚维护");
  Click(notice->btn_close1);
  EXPECT_TRUE(loginPage->isOpening);
  EXPECT_TRUE(notice->isOpening);  // the back button does not close the notice
}

}  // namespace
}  // namespace ui
