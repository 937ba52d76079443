#include "engine/ui/canvas.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/draw_list.h"
#include "engine/render/graphics.h"
#include "engine/render/screen.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_camera.h"

namespace engine {
namespace {

class CanvasTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Screen::SetSize(1920, 1080);
  }
};

struct CameraCase {
  int width, height;
  Vector3 world;
  Vector2 screen;
};

TEST_F(CanvasTest, CameraMapsWorldToWindowPixelsWithLetterbox) {
  const CameraCase cases[] = {
      {1920, 1080, {0, 0, 100}, {960, 540}},
      {1920, 1080, {-9.6f, -5.4f, 100}, {0, 0}},
      {960, 540, {9.6f, 5.4f, 100}, {960, 540}},
      // Taller window: bars above and below.
      {1920, 1440, {-9.6f, -5.4f, 100}, {0, 180}},
      // Wider window: bars left and right.
      {2560, 1080, {-9.6f, 5.4f, 100}, {320, 1080}},
      // Orthographic: the depth does not move the point.
      {1920, 1080, {1, 1, 95}, {1060, 640}},
  };
  for (const auto& c : cases) {
    Screen::SetSize(c.width, c.height);
    const Vector3 s = UICamera::WorldToScreenPoint(c.world);
    EXPECT_NEAR(s.x, c.screen.x, 1e-3f) << c.width << "x" << c.height;
    EXPECT_NEAR(s.y, c.screen.y, 1e-3f) << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(s.z, c.world.z);
    const Vector3 back = UICamera::ScreenToWorldPoint({c.screen.x, c.screen.y, c.world.z});
    EXPECT_NEAR(back.x, c.world.x, 1e-4f);
    EXPECT_NEAR(back.y, c.world.y, 1e-4f);
    EXPECT_FLOAT_EQ(back.z, c.world.z);
  }
}

TEST_F(CanvasTest, CanvasChildSitsOnThePlaneInWorldUnits) {
  auto* root = GameObject::Create("ui");
  root->AddComponent<Canvas>();
  auto* icon = GameObject::Create("icon", root);
  icon->transform().SetAnchoredPosition({250, -100});
  const Vector3 world = icon->transform().position();
  EXPECT_NEAR(world.x, 2.5f, 1e-4f);
  EXPECT_NEAR(world.y, -1.0f, 1e-4f);
  EXPECT_NEAR(world.z, 100.0f, 1e-4f);
  EXPECT_NEAR(root->transform().rect().width, 1920, 1e-3f);
}

TEST_F(CanvasTest, DrawsInHierarchyOrderWhateverTheZAndSkipsInactive) {
  auto* root = GameObject::Create("ui");
  root->AddComponent<Canvas>();
  auto add = [](GameObject* parent, const char* name, float red, float z) {
    auto* o = GameObject::Create(name, parent);
    o->transform().SetAnchoredPosition3D({0, 0, z});
    o->AddComponent<Image>()->SetColor({red, 0, 0, 1});
    return o;
  };
  auto* back = add(root, "back", 0.1f, -50);
  add(back, "backChild", 0.2f, 0);
  add(root, "front", 0.3f, 50);
  add(root, "hidden", 0.4f, 0)->SetActive(false);
  auto* faded = add(root, "faded", 0.5f, 0);
  faded->GetComponent<Image>()->SetAlpha(0);

  Graphics::RenderFrame();
  const auto& commands = Graphics::lastFrame().commands;
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_FLOAT_EQ(std::get<DrawQuad>(commands[0]).color.r, 0.1f);
  EXPECT_FLOAT_EQ(std::get<DrawQuad>(commands[1]).color.r, 0.2f);
  EXPECT_FLOAT_EQ(std::get<DrawQuad>(commands[2]).color.r, 0.3f);
}

TEST_F(CanvasTest, HigherSortingOrderDrawsLater) {
  auto* top = GameObject::Create("top");
  top->AddComponent<Canvas>()->SetSortingOrder(10);
  GameObject::Create("a", top)->AddComponent<Image>()->SetColor({1, 0, 0, 1});
  auto* bottom = GameObject::Create("bottom");
  bottom->AddComponent<Canvas>()->SetSortingOrder(0);
  GameObject::Create("b", bottom)->AddComponent<Image>()->SetColor({0, 1, 0, 1});

  Graphics::RenderFrame();
  const auto& commands = Graphics::lastFrame().commands;
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_FLOAT_EQ(std::get<DrawQuad>(commands[0]).color.g, 1);
  EXPECT_FLOAT_EQ(std::get<DrawQuad>(commands[1]).color.r, 1);
}

}  // namespace
}  // namespace engine
