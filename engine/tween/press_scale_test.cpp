/*
 * Drives a real button with simulated pointer input and watches its object's x scale. The fixture
 * builds an event system, a canvas and a button with an image and a PressScale, then runs a frame
 * before the first press. The tests press and release at the canvas point (0, 0), step frames of
 * 0.02 s, and count running tweens to see that none is left behind.
 */
#include "engine/tween/press_scale.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/resources/sprite.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_camera.h"

namespace engine::tween {
namespace {

class PressScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::SetFixedStep(0.02f);
    GameObject::Create("events")->AddComponent<EventSystem>();
    auto* canvas = GameObject::Create("ui");
    canvas->AddComponent<Canvas>();
    object_ = GameObject::Create("_bt_ok", canvas);
    object_->transform().SetSizeDelta({200, 80});
    image_ = object_->AddComponent<Image>();
    button_ = object_->AddComponent<Button>();
    press_ = object_->AddComponent<PressScale>();
    Engine::RunFrame();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::RunFrame();
  }
  float scale() const { return object_->transform().localScale().x; }

  GameObject* object_ = nullptr;
  Image* image_ = nullptr;
  Button* button_ = nullptr;
  PressScale* press_ = nullptr;
};

TEST_F(PressScaleTest, DipsWhilePressedAndComesBackOnReleaseEvenWithTheGamePaused) {
  Time::SetTimeScale(0);  // the unscaled clock drives the feedback
  auto pressed = std::make_shared<Sprite>("button_green_pressed", nullptr, Rect{0, 0, 1, 1});
  auto normal = std::make_shared<Sprite>("button_green", nullptr, Rect{0, 0, 1, 1});
  image_->SetSprite(normal);
  button_->SetPressedSprite(pressed);
  Input::PointerDown(UICamera::CanvasToScreen({0, 0}));
  // The default dip lasts 0.08 s, four steps of 0.02 s, so ten frames carry it to its end value.
  Frames(10);
  EXPECT_FLOAT_EQ(scale(), press_->pressedScale());
  EXPECT_EQ(image_->sprite(), pressed);
  Input::PointerUp(UICamera::CanvasToScreen({0, 0}));
  Frames(2);
  // The bound lies above 1 so that the return may overshoot a little on its way.
  EXPECT_LT(scale(), 1.1f);
  Frames(10);
  EXPECT_FLOAT_EQ(scale(), 1);
  EXPECT_EQ(image_->sprite(), normal);
  EXPECT_EQ(Tweens::runningCount(), 0);
}

TEST_F(PressScaleTest, ADisabledButtonDoesNotDipAndADestroyedOneLeavesNoTween) {
  button_->SetInteractable(false);
  Input::PointerDown(UICamera::CanvasToScreen({0, 0}));
  Frames(5);
  EXPECT_FLOAT_EQ(scale(), 1);
  // The first press is released before the button is enabled, so the next PointerDown is a new
  // press.
  Input::PointerUp(UICamera::CanvasToScreen({0, 0}));
  Frames(1);

  button_->SetInteractable(true);
  Input::PointerDown(UICamera::CanvasToScreen({0, 0}));
  // A tween takes its first step in the frame after the one it is made in, and two frames span
  // 0.04 s, half the dip; it is therefore still running when the object is destroyed.
  Frames(2);
  EXPECT_LT(scale(), 1);
  EXPECT_EQ(Tweens::runningCount(), 1);
  GameObject::Destroy(object_);
  Frames(2);
  EXPECT_EQ(Tweens::runningCount(), 0);
}

TEST_F(PressScaleTest, DeactivatedMidDipTheObjectKeepsItsOwnScale) {
  // A scale other than 1 tells the object's own scale apart from a fixed reset to 1. It is checked
  // straight after SetActive, with no frame between, so the restore has to happen at once.
  object_->transform().SetLocalScale({1.5f, 1.5f, 1});
  Input::PointerDown(UICamera::CanvasToScreen({0, 0}));
  Frames(2);
  object_->SetActive(false);
  EXPECT_FLOAT_EQ(scale(), 1.5f);
  EXPECT_EQ(Tweens::runningCount(), 0);
}

}  // namespace
}  // namespace engine::tween
