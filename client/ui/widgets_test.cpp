/*
 * Tests small UI helpers against a live UIManager: placing and finding objects, the parabola,
 * toasts and the countdown label. The fixture fixes the frame step at 0.1 s, so a test moves time
 * by running frames, ten to the second, and then reads positions or label text back. The time
 * scale tells two clocks apart: at scale 0 a toast goes on while a countdown holds. Step and scale
 * are static engine settings, so they are put back after use.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "client/foundation/timer.h"
#include "client/ui/count_down_time.h"
#include "client/ui/extension_methods.h"
#include "client/ui/float_tip.h"
#include "client/ui/ui_test_support.h"
#include "engine/core/time.h"
#include "engine/ui/text.h"

namespace ui {
namespace {

class Widgets : public ::testing::Test, public testing::UIFixture {
 protected:
  Widgets() {
    engine::Time::SetFixedStep(0.1f);
    foundation::Timer::Instance()->Init();
  }
  ~Widgets() override { engine::Time::SetFixedStep(0); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::RunFrame();
  }
};

TEST_F(Widgets, SetUILocationKeepsANaNCoordinate) {
  auto* go = engine::GameObject::Create("icon", UIManager::Instance()->mNormal);
  go->transform().SetAnchoredPosition({3, 4});
  ExtensionMethods::SetUILocation(go, nullptr, ExtensionMethods::kKeep, 5);
  EXPECT_EQ(go->transform().anchoredPosition(), engine::Vector2(3, 5));
  // The y of 5 set by the first call has to survive this one, which replaces x and moves the
  // object to a new parent.
  ExtensionMethods::SetUILocation(go, UIManager::Instance()->mPop, 7, ExtensionMethods::kKeep);
  EXPECT_EQ(go->transform().anchoredPosition(), engine::Vector2(7, 5));
  EXPECT_EQ(go->parent(), UIManager::Instance()->mPop);
}

TEST_F(Widgets, ParabolaRisesByItsHeightHalfWay) {
  const engine::Vector3 a{0, 0, 1}, b{10, 2, 3};
  struct Case {
    float t;
    engine::Vector3 expected;
  };
  // The line from a to b and the arc 4 * height * t * (1 - t) are added on y. At t = 0.25 the line
  // gives 0.5 and the arc 16 * 0.25 * 0.75 = 3, so y is 3.5; at t = 2 the line stays at 2 and the
  // arc is -32, so y is -30.
  const Case cases[] = {
      // Outside 0..1 the line stops at its ends while the arc goes on below them.
      {0, a}, {1, b}, {0.5f, {5, 5, 2}}, {0.25f, {2.5f, 3.5f, 1.5f}}, {2, {10, -30, 3}}, {-1, {0, -32, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    engine::Vector3 p = ExtensionMethods::Parabola(a, b, 4, c.t);
    EXPECT_FLOAT_EQ(p.x, c.expected.x);
    EXPECT_FLOAT_EQ(p.y, c.expected.y);
    EXPECT_FLOAT_EQ(p.z, c.expected.z);
  }
}

TEST_F(Widgets, GetScriptFindsTheComponentAtAPath) {
  auto* root = engine::GameObject::Create("view");
  auto* label = engine::GameObject::Create("_txt", engine::GameObject::Create("panel", root));
  auto* text = label->AddComponent<engine::Text>();
  EXPECT_EQ(ExtensionMethods::GetScript<engine::Text>(root, "panel/_txt"), text);
  EXPECT_EQ(ExtensionMethods::GetScript<engine::Text>(root, "panel/none"), nullptr);
  // The object exists here but has no Text, which gives null just as the missing path above does.
  EXPECT_EQ(ExtensionMethods::GetScript<engine::Text>(root, "panel"), nullptr);
}

TEST_F(Widgets, SetAnchorKeepsPositionSizeAndScale) {
  auto* manager = UIManager::Instance();
  auto* go = engine::GameObject::Create("slot", manager->mNormal);
  go->transform().SetAnchoredPosition3D({10, 20, 5});
  go->transform().SetSizeDelta({30, 40});
  // A mirrored x scale, so a SetAnchor that reset the scale to 1 while reparenting would show.
  go->transform().SetLocalScale({-1, 1, 1});
  EXPECT_EQ(manager->SetAnchor(go, manager->mPop), go);
  EXPECT_EQ(go->parent(), manager->mPop);
  EXPECT_EQ(go->transform().anchoredPosition3D(), engine::Vector3(10, 20, 5));
  EXPECT_EQ(go->transform().sizeDelta(), engine::Vector2(30, 40));
  EXPECT_EQ(go->transform().localScale(), engine::Vector3(-1, 1, 1));
  EXPECT_EQ(manager->SetAnchor(nullptr, manager->mPop), nullptr);
}

TEST_F(Widgets, ToastRisesFiftyUnitsAndGoesAfterItsLife) {
  auto* manager = UIManager::Instance();
  manager->OpenCommTips("金币不足");
  manager->OpenCommTips("second");
  ASSERT_EQ(manager->mPop->childCount(), 2);
  auto* toast = manager->mPop->GetChild(0);
  EXPECT_EQ(toast->Find("label")->GetComponent<engine::Text>()->text(), "金币不足");
  const float startY = toast->transform().anchoredPosition().y;
  // The toast is destroyed when its 1.5 s are up, so it is read for the last time just before;
  // its clock is the real one, so a paused game does not hold it.
  engine::Time::SetTimeScale(0);
  // 1.4 s of a 1.5 s life: late enough for most of the 50 unit rise, early enough that the toast
  // pointer is still good.
  Frames(14);
  ASSERT_EQ(manager->mPop->childCount(), 2);
  EXPECT_GT(toast->transform().anchoredPosition().y, startY + 40);
  EXPECT_LE(toast->transform().anchoredPosition().y, startY + 50);
  // This takes the clock to 1.6 s, past the life of both toasts, so the pointer must not be read
  // from here on.
  Frames(2);
  EXPECT_EQ(manager->mPop->childCount(), 0);
  engine::Time::SetTimeScale(1);
}

TEST_F(Widgets, CountDownShowsMinutesAndSecondsAndCallsBackOnce) {
  auto* label = engine::GameObject::Create("_txt_time", UIManager::Instance()->mNormal);
  label->AddComponent<engine::Text>();
  auto* countdown = label->AddComponent<CountDownTime>();
  int calls = 0;
  countdown->SetParm(65, true, [&] { ++calls; });
  // One second off 65 leaves 64, shown as 01:04. The 50 frames at scale 0 would take off five more
  // seconds if the countdown ran on the real clock.
  Frames(10);
  EXPECT_EQ(label->GetComponent<engine::Text>()->text(), "01:04");
  engine::Time::SetTimeScale(0);
  Frames(50);
  EXPECT_EQ(label->GetComponent<engine::Text>()->text(), "01:04");
  engine::Time::SetTimeScale(1);
  // The 64 s still left plus half a second, so that rounding in the summed 0.1 s steps cannot
  // leave the countdown just short of its end.
  Frames(64 * 10 + 5);
  EXPECT_EQ(label->GetComponent<engine::Text>()->text(), "00:00");
  EXPECT_EQ(calls, 1);
  Frames(30);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(label->GetComponent<engine::Text>()->text(), "00:00");

  // Fractions are dropped rather than rounded, as 59.9 gives 00:59, and a negative time keeps its
  // sign in the seconds field.
  const std::pair<float, const char*> formats[] = {{65, "01:05"}, {59.9f, "00:59"}, {600, "10:00"}, {-1, "00:-01"}};
  for (const auto& [seconds, text] : formats) EXPECT_EQ(CountDownTime::Format(seconds), text) << seconds;
}

TEST_F(Widgets, CountDownWithoutCallbackRunsOnAndCancels) {
  auto* label = engine::GameObject::Create("_txt_time", UIManager::Instance()->mNormal);
  label->AddComponent<engine::Text>();
  auto* countdown = label->AddComponent<CountDownTime>();
  countdown->SetParm(1, false, {});
  // Two seconds off a countdown of one leaves -1, so the label shows that it went on past zero.
  Frames(20);
  EXPECT_EQ(label->GetComponent<engine::Text>()->text(), "00:-01");
  countdown->CancelTimer();
  // Two more seconds would change the text if the timer were still running.
  Frames(20);
  EXPECT_EQ(label->GetComponent<engine::Text>()->text(), "00:-01");
}

}  // namespace
}  // namespace ui
