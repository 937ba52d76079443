/*
 * Checks the canvas from outside, by its rectangle, by the camera's mapping between window and
 * canvas, and by the draw commands of a rendered frame. The drawing tests give every image its own
 * colour, so a command's colour tells which object it came from and the command index tells when
 * it was drawn.
 */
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

// The window size is shared by all tests, and one of them changes it. The others count on 1920 x
// 1080, so it is put back after each test, even a failed one.
class CanvasTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Screen::SetSize(1920, 1080);
  }
};

// Phones from 4:3 to 19.5:9: the canvas keeps the side that holds the whole 1920 x 1080 layout
// and grows the other, so it covers the window; the camera maps the window's corners to the
// canvas's and back.
TEST_F(CanvasTest, CanvasCoversEveryWindowShapeAndTheCameraMapsItBothWays) {
  struct Case {
    int width, height;
    Vector2 canvas;
    float scale;
  };
  // The scale is the smaller of width / 1920 and height / 1080. For 1000 x 1000 that is 0.5208
  // rather than 0.9259, and 1000 / 0.5208 gives 1920 on both sides.
  const Case cases[] = {
      {2340, 1080, {2340, 1080}, 1},    // 19.5:9: height kept, wider
      {1920, 1080, {1920, 1080}, 1},    // the reference
      {1440, 1080, {1920, 1440}, 0.75f},  // 4:3: width kept, taller
      {960, 540, {1920, 1080}, 0.5f},   // the reference's shape, half the pixels
      {1000, 1000, {1920, 1920}, 1000.0f / 1920},
  };
  auto* root = GameObject::Create("ui");
  root->AddComponent<Canvas>();
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
    Screen::SetSize(c.width, c.height);
    EXPECT_NEAR(UICamera::scaleFactor(), c.scale, 1e-5f) << name;
    EXPECT_NEAR(Canvas::size().x, c.canvas.x, 1e-2f) << name;
    EXPECT_NEAR(Canvas::size().y, c.canvas.y, 1e-2f) << name;
    // Called for its side effect: it refits enabled canvases whose size is out of date. Without it
    // the rectangle would still have the previous case's size.
    Canvas::All();
    EXPECT_NEAR(root->transform().rect().width, c.canvas.x, 1e-2f) << name << ": the canvas follows the window";
    EXPECT_NEAR(root->transform().rect().height, c.canvas.y, 1e-2f) << name;

    const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
    // Window (0, 0) is the canvas's lower-left corner, with y growing upward on both sides. The
    // last point has one side at its maximum and the other at zero, so swapped axes would show
    // even in a square window.
    const struct {
      Vector2 screen;
      Vector2 canvas;
    } points[] = {
        {{0, 0}, c.canvas * -0.5f}, {{w, h}, c.canvas * 0.5f}, {{w / 2, h / 2}, {0, 0}}, {{w, 0}, {c.canvas.x / 2, -c.canvas.y / 2}}};
    for (const auto& p : points) {
      const Vector2 canvas = UICamera::ScreenToCanvas(p.screen);
      EXPECT_NEAR(canvas.x, p.canvas.x, 1e-2f) << name;
      EXPECT_NEAR(canvas.y, p.canvas.y, 1e-2f) << name;
      // Depth 95 is off the canvas plane at 100 on purpose: x and y must come out as canvas units
      // / 100 whatever the depth.
      const Vector3 world = UICamera::ScreenToWorldPoint({p.screen.x, p.screen.y, 95});
      EXPECT_NEAR(world.x, p.canvas.x / 100, 1e-4f) << name;
      EXPECT_NEAR(world.y, p.canvas.y / 100, 1e-4f) << name;
      EXPECT_FLOAT_EQ(world.z, 95) << name << ": orthographic, the depth stays";
      const Vector3 back = UICamera::WorldToScreenPoint(world);
      EXPECT_NEAR(back.x, p.screen.x, 1e-2f) << name;
      EXPECT_NEAR(back.y, p.screen.y, 1e-2f) << name;
      // Mask clips are computed through WorldToScreenPoint, so the matrix has to land on the same
      // pixel or clips and drawing would drift apart.
      const Vector3 viaMatrix = UICamera::worldToScreenMatrix().MultiplyPoint(world);
      EXPECT_NEAR(viaMatrix.x, p.screen.x, 1e-2f) << name << ": the drawing matrix agrees";
      EXPECT_NEAR(viaMatrix.y, p.screen.y, 1e-2f) << name;
    }
  }
}

// The canvas's 1/100 scale turns (250, -100) into (2.5, -1), and the child takes its z from the
// plane. The root's rectangle stays at 1920 because the scale sits in the transform, not in the
// size.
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
  // An alpha of 0 leaves the object active and in the canvas's list, unlike "hidden", which is
  // dropped while collecting. Its missing command therefore has to come from the drawing step.
  auto* faded = add(root, "faded", 0.5f, 0);
  faded->GetComponent<Image>()->SetAlpha(0);

  Graphics::RenderFrame();
  const auto& commands = Graphics::lastFrame().commands;
  // Five images, three commands. ASSERT stops the test here, so the indexing below cannot run past
  // the end.
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_FLOAT_EQ(std::get<DrawQuad>(commands[0]).color.r, 0.1f);
  EXPECT_FLOAT_EQ(std::get<DrawQuad>(commands[1]).color.r, 0.2f);
  EXPECT_FLOAT_EQ(std::get<DrawQuad>(commands[2]).color.r, 0.3f);
}

TEST_F(CanvasTest, HigherSortingOrderDrawsLater) {
  // Created first, so it has the lower enable serial and would draw first on a tie. Only the
  // sorting order can put it last.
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
