/*
 * Runs the transform and graphic tweens on real objects with a fixed time step and compares
 * positions, scales, angles and alpha after known numbers of frames. The fixture makes one object
 * with an image, and its 0.25 s step splits a one-second tween into four. Tests that need finer
 * samples change the step themselves. Beyond the values, they check which tweens end when a target
 * is killed or an object or component is destroyed.
 */
#include "engine/tween/transform_tweens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/rect_transform.h"
#include "engine/core/time.h"
#include "engine/tween/tweens.h"
#include "engine/tween/value_tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace engine::tween {
namespace {

class TransformTweensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::SetFixedStep(0.25f);
    icon = GameObject::Create("img_icon");
    image = icon->AddComponent<Image>();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::RunFrame();
  }

  GameObject* icon = nullptr;
  Image* image = nullptr;
};

TEST_F(TransformTweensTest, MovesAndScalesStartWhereTheTransformIsWhenTheyBegin) {
  auto& t = icon->transform();
  t.SetAnchoredPosition3D({10, 20, 5});
  MoveAnchored(t, {50, 40}, 1).SetEase(Ease::Linear);
  ScaleTo(t, {0.5f, 0.5f, 1}, 0.5f).SetEase(Ease::Linear);
  // Had the start been read when the tween was made, the first quarter would give x = 10 + 0.25 *
  // 40 = 20. Starting from 0 it gives 0.25 * 50 = 12.5, which the next check expects.
  t.SetAnchoredPosition3D({0, 0, 5});  // before the first step: the move starts here
  Engine::RunFrame();
  EXPECT_EQ(t.anchoredPosition3D(), (Vector3{12.5f, 10, 5}));  // z kept
  EXPECT_EQ(t.localScale(), (Vector3{0.75f, 0.75f, 1}));
  Frames(3);
  EXPECT_EQ(t.anchoredPosition3D(), (Vector3{50, 40, 5}));
  EXPECT_EQ(t.localScale(), (Vector3{0.5f, 0.5f, 1}));

  // The attack lunge: a 3D move with InBack pulls back before it goes.
  t.SetAnchoredPosition3D({0, 35.6f, 0});
  MoveAnchored3D(t, {50, 35.6f, 0}, 0.2f).SetEase(Ease::InBack);
  // The step may change after the tween is made, since time is added frame by frame. At 0.05 s the
  // 0.2 s lunge takes four frames, and the first lands in the part of InBack that goes below 0.
  Time::SetFixedStep(0.05f);
  Engine::RunFrame();
  EXPECT_LT(t.anchoredPosition().x, 0);
  Frames(3);
  EXPECT_EQ(t.anchoredPosition3D(), (Vector3{50, 35.6f, 0}));
}

TEST_F(TransformTweensTest, KillingAGraphicsFadesLeavesItsTransformsTweensAlone) {
  auto& t = icon->transform();
  Fade(*image, 0, 1);
  MoveAnchored(t, {100, 0}, 1);
  ShakeScale(t, 1, 0.5f, 15, 90, true);
  EXPECT_EQ(Tweens::runningCount(image), 1);
  EXPECT_EQ(Tweens::runningCount(&t), 2);
  Engine::RunFrame();
  EXPECT_EQ(Tweens::Kill(image), 1);
  // Killed without completing, the fade stays at the alpha it had reached and does not jump to 0.
  const float alpha = image->alpha();
  Engine::RunFrame();
  EXPECT_EQ(image->alpha(), alpha);
  EXPECT_EQ(Tweens::runningCount(&t), 2);
  EXPECT_EQ(Tweens::Kill(&t), 2);
  EXPECT_EQ(Tweens::runningCount(), 0);
}

TEST_F(TransformTweensTest, AnEndlessYoyoFadeRestartedTwiceRunsOnce) {
  for (Graphic* g : std::vector<Graphic*>{image, icon->AddComponent<Text>()}) {
    for (int refresh = 0; refresh < 2; ++refresh) {
      // Without this kill the second refresh would leave two endless fades on the same graphic.
      // The colour is reset before the new fade begins, so it starts from 0.8 again.
      Tweens::Kill(g);
      g->SetColor(Color::white().WithAlpha(0.8f));
      Fade(*g, 0.35f, 0.8f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::Linear);
    }
    EXPECT_EQ(Tweens::runningCount(g), 1);
    Time::SetFixedStep(0.4f);
    // With a 0.4 s step each 0.8 s loop takes two frames: halfway between 0.8 and 0.35 is 0.575,
    // then the end of the loop, then back the same way.
    const float expected[] = {0.575f, 0.35f, 0.575f, 0.8f, 0.575f};
    for (float a : expected) {
      Engine::RunFrame();
      EXPECT_NEAR(g->alpha(), a, 1e-5f);
    }
    // Hidden objects keep their tweens running.
    icon->SetActive(false);
    Engine::RunFrame();
    EXPECT_NEAR(g->alpha(), 0.35f, 1e-5f);
    // The second pass uses the text on this same object, so it is shown again first.
    icon->SetActive(true);
    Tweens::Kill(g);
    Time::SetFixedStep(0.25f);
  }
}

TEST_F(TransformTweensTest, DestroyingKillsTheTweensOfTheObjectAndItsChildrenWithoutCompleting) {
  GameObject* child = GameObject::Create("item_add", icon);
  auto* childImage = child->AddComponent<Image>();
  GameObject* other = GameObject::Create("other");
  int completions = 0;
  Fade(*childImage, 0, 1).OnComplete([&] { ++completions; });
  ShakeRotation(child->transform(), 1, 15).OnComplete([&] { ++completions; });
  MoveAnchored(icon->transform(), {5, 5}, 1).OnComplete([&] { ++completions; });
  float marker = 0;
  // This tween sets no target of its own, so SetLink is what ties its life to the child.
  FloatTo(0, 1, 1, [&](float v) { marker = v; }).SetLink(child).OnComplete([&] { ++completions; });
  MoveAnchored(other->transform(), {5, 5}, 1).OnComplete([&] { ++completions; });
  Engine::RunFrame();
  GameObject::Destroy(icon);
  Engine::RunFrame();  // the destroy lands at the end of this frame
  // What remains is the move of the unrelated object. It has taken two of its four steps, so the
  // frames below let it complete.
  EXPECT_EQ(Tweens::runningCount(), 1);
  Frames(4);
  EXPECT_EQ(completions, 1);       // only the other object's move
  EXPECT_FLOAT_EQ(marker, 0.75f);  // two steps of OutQuad, then destroyed
}

TEST_F(TransformTweensTest, DestroyingAGraphicAloneKillsItsFade) {
  Fade(*image, 0, 1);
  MoveAnchored(icon->transform(), {5, 5}, 1);
  // Destroys the component and not its object, so the transform stays and its move can finish.
  GameObject::Destroy(image);
  Engine::RunFrame();
  EXPECT_EQ(Tweens::runningCount(), 1);
  Frames(4);
  EXPECT_EQ(icon->transform().anchoredPosition(), (Vector2{5, 5}));
}

TEST_F(TransformTweensTest, TheFlyingCopyDestroysItselfWhenItsFadeEnds) {
  GameObject* copy = GameObject::Create("img_icon(Clone)", icon);
  auto* copyImage = copy->AddComponent<Image>();
  copy->transform().SetLocalScale({0.5f, 0.5f, 1});
  MoveAnchored(copy->transform(), {0, 180}, 1.5f);
  Fade(*copyImage, 0.4f, 1.5f).OnComplete([copy] { GameObject::Destroy(copy); });
  // At 0.25 s a frame the 1.5 s tweens need six frames. The copy is still there after five; in the
  // sixth the fade completes, and the destroy it asks for lands at the end of that frame.
  Frames(5);
  EXPECT_NE(icon->Find("img_icon(Clone)"), nullptr);
  Engine::RunFrame();
  EXPECT_EQ(icon->Find("img_icon(Clone)"), nullptr);
  EXPECT_EQ(Tweens::runningCount(), 0);
}

// Records the position after each frame of one shake. It shuts the engine down first, so no
// earlier tween is running, and seeds before making the shake because the directions come from
// Tweens::random(). Fifty frames of 0.01 s cover the 0.5 s duration, so the last sample is the end
// of the shake.
std::vector<Vector3> RecordShake(std::uint64_t seed, bool snapping) {
  Engine::Shutdown();
  Tweens::Seed(seed);
  GameObject* o = GameObject::Create("icon");
  o->transform().SetAnchoredPosition3D({3, 4, 0});
  ShakePosition(o->transform(), 0.5f, 10, 10, 90, snapping, true);
  std::vector<Vector3> out;
  Time::SetFixedStep(0.01f);
  for (int i = 0; i < 50; ++i) {
    Engine::RunFrame();
    out.push_back(o->transform().anchoredPosition3D());
  }
  return out;
}

TEST_F(TransformTweensTest, ShakesRepeatWithASeedAndEndOnTheirStart) {
  auto a = RecordShake(5, false);
  auto b = RecordShake(5, false);
  auto c = RecordShake(6, false);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(a.back(), (Vector3{3, 4, 0}));
  bool moved = false;
  for (const auto& p : a) {
    EXPECT_LE(std::abs(p.x - 3), 10.0f);
    EXPECT_LE(std::abs(p.y - 4), 10.0f);
    EXPECT_EQ(p.z, 0);
    // Without this check a shake that never moved would pass the bounds above.
    moved = moved || std::abs(p.x - 3) > 1;
  }
  EXPECT_TRUE(moved);
  for (const auto& p : RecordShake(5, true)) {
    EXPECT_EQ(p.x, std::round(p.x));
    EXPECT_EQ(p.y, std::round(p.y));
  }
}

TEST_F(TransformTweensTest, RotationShakesTurnAboutZOnlyAndScaleShakesStayInThePlane) {
  auto& t = icon->transform();
  // A start of 30 degrees shows that the shake ends on its start value and not on 0. It also keeps
  // the swing between 15 and 45, clear of the wrap at 0 and 360, so plain subtraction gives the
  // turn.
  t.SetLocalEulerAngles({0, 0, 30});
  ShakeRotation(t, 0.3f, 15, 10, 90, true);
  ShakeScale(t, 0.3f, 0.5f, 15, 90, true);
  Time::SetFixedStep(0.01f);
  float maxTurn = 0;
  for (int i = 0; i < 30; ++i) {
    Engine::RunFrame();
    EXPECT_EQ(t.localEulerAngles().x, 0);
    EXPECT_EQ(t.localEulerAngles().y, 0);
    EXPECT_EQ(t.localScale().z, 1);
    maxTurn = std::max(maxTurn, std::abs(t.localEulerAngles().z - 30));
    EXPECT_LE(std::abs(t.localEulerAngles().z - 30), 15.0f);
  }
  EXPECT_GT(maxTurn, 3.0f);
  EXPECT_EQ(t.localEulerAngles(), (Vector3{0, 0, 30}));
  EXPECT_EQ(t.localScale(), (Vector3{1, 1, 1}));
}

TEST_F(TransformTweensTest, TimeScaleZeroHoldsMovesAndShakes) {
  auto& t = icon->transform();
  MoveAnchored(t, {100, 0}, 1);
  ShakeScale(t, 1, 0.5f);
  // One frame puts both tweens in motion, so the values compared below are from mid-way and not
  // the untouched start.
  Engine::RunFrame();
  const auto position = t.anchoredPosition();
  const auto scale = t.localScale();
  Time::SetTimeScale(0);
  Frames(10);
  EXPECT_EQ(t.anchoredPosition(), position);
  EXPECT_EQ(t.localScale(), scale);
}

}  // namespace
}  // namespace engine::tween
