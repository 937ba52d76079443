/*
 * Renders images under a full-window canvas and checks the single quad that results: its corners
 * in window pixels and its part of the texture. Each test sets up one visible graphic, calls
 * OnlyQuad to draw a frame, and compares the quad with values worked out by hand from the texture
 * and sprite sizes in SetUp.
 */
#include "engine/ui/image.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/draw_list.h"
#include "engine/render/graphics.h"
#include "engine/render/screen.h"
#include "engine/resources/sprite.h"
#include "engine/ui/canvas.h"
#include "engine/ui/raw_image.h"

namespace engine {
namespace {

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = GameObject::Create("ui");
    root_->AddComponent<Canvas>();
    // The pixel data is empty because these tests use only the texture's size and identity.
    texture_ = std::make_shared<Texture>("atlas", 256, 128, std::vector<std::uint8_t>{});
    // In texture coordinates the sprite starts at 64 / 256 = 0.25 and is 64 / 256 = 0.25 wide; the
    // fill cases build on these two numbers.
    sprite_ = std::make_shared<Sprite>("icon", texture_, Rect{64, 0, 64, 32}, "atlas/test");
  }

  // The reference points into the last frame, so read it before rendering again. EXPECT does not
  // stop on a wrong count, but at(0) throws when nothing was drawn.
  const DrawQuad& OnlyQuad() {
    Graphics::RenderFrame();
    EXPECT_EQ(Graphics::lastFrame().commands.size(), 1u);
    return std::get<DrawQuad>(Graphics::lastFrame().commands.at(0));
  }

  GameObject* root_;
  std::shared_ptr<Texture> texture_;
  std::shared_ptr<Sprite> sprite_;
};

TEST_F(ImageTest, NativeSizeIsTheSpritePixelSize) {
  auto* o = GameObject::Create("icon", root_);
  auto* image = o->AddComponent<Image>();
  image->SetSprite(sprite_);
  image->SetNativeSize();
  EXPECT_EQ(o->transform().rect().size(), (Vector2{64, 32}));
}

TEST_F(ImageTest, HorizontalFillCropsInsteadOfSquashing) {
  // A quarter of 200 is 50 pixels: 860 to 910 from the start, 1010 to 1060 from the end. The
  // texture part shrinks alike, 0.25 * 0.25 = 0.0625, and from the end it begins at 0.25 + 0.1875
  // = 0.4375.
  struct Case {
    Image::FillOrigin origin;
    float amount;
    float left, right;  // screen x of the quad's edges
    float uvX, uvWidth;
  };
  // A 200-wide image at the centre of a 1920-wide window: x from 860 to 1060.
  const Case cases[] = {
      {Image::FillOrigin::Start, 1.0f, 860, 1060, 0.25f, 0.25f},
      {Image::FillOrigin::Start, 0.25f, 860, 910, 0.25f, 0.0625f},
      {Image::FillOrigin::End, 0.25f, 1010, 1060, 0.4375f, 0.0625f},
  };
  for (const auto& c : cases) {
    auto* o = GameObject::Create("bar", root_);
    o->transform().SetSizeDelta({200, 40});
    auto* image = o->AddComponent<Image>();
    image->SetSprite(sprite_);
    image->SetType(Image::Type::Filled);
    image->SetFillOrigin(c.origin);
    image->SetFillAmount(c.amount);
    const DrawQuad& q = OnlyQuad();
    // Corner 0 has the smallest x and y, corner 2 the largest.
    EXPECT_NEAR(q.corners[0].x, c.left, 1e-2f);
    EXPECT_NEAR(q.corners[2].x, c.right, 1e-2f);
    EXPECT_NEAR(q.corners[2].y - q.corners[0].y, 40, 1e-2f) << "height is never squashed";
    EXPECT_NEAR(q.uv.x, c.uvX, 1e-5f);
    EXPECT_NEAR(q.uv.width, c.uvWidth, 1e-5f);
    // The bar must be gone before the next case adds its own, or OnlyQuad would count two
    // commands. `q` is not to be read after this.
    GameObject::Destroy(o);
    Engine::RunFrame();
  }
}

TEST_F(ImageTest, EmptyFillDrawsNothingAndRawImageStretchesWholeTexture) {
  auto* bar = GameObject::Create("bar", root_);
  auto* image = bar->AddComponent<Image>();
  image->SetType(Image::Type::Filled);
  image->SetFillAmount(0);
  auto* bg = GameObject::Create("bg", root_);
  // Anchors at opposite corners with a zero size delta make the rectangle equal to the parent's,
  // here the whole canvas.
  bg->transform().SetAnchorMin({0, 0});
  bg->transform().SetAnchorMax({1, 1});
  bg->transform().SetSizeDelta({0, 0});
  bg->AddComponent<RawImage>()->SetTexture(texture_);
  // The count of one shows that the empty bar added nothing, and the texture check below shows
  // that the quad is the background's.
  const DrawQuad& q = OnlyQuad();
  EXPECT_EQ(q.texture, texture_.get());
  EXPECT_EQ(q.uv, (Rect{0, 0, 1, 1}));
  EXPECT_NEAR(q.corners[0].x, 0, 1e-2f);
  EXPECT_NEAR(q.corners[2].x, 1920, 1e-2f);
  EXPECT_NEAR(q.corners[2].y, 1080, 1e-2f);
}

// A 2:1 picture over the whole window: stretched, or with cover cut to the window's shape.
TEST_F(ImageTest, ACoveringRawImageKeepsTheTexturesShape) {
  struct Case {
    int width, height;
    bool cover;
    Rect uv;
  };
  // The kept share is the ratio of the two shapes, with the rest cut equally from both sides. 16:9
  // over 2:1 keeps 16/18 of the width, leaving 1/18 on each side; 2340 x 1080 is 13:6, so it keeps
  // 12/13 of the height.
  const Case cases[] = {
      {1920, 1080, false, {0, 0, 1, 1}},
      {1920, 1080, true, {1.0f / 18, 0, 16.0f / 18, 1}},     // 16:9 of a 2:1 picture: columns cut
      {2340, 1080, true, {0, 0.5f / 13, 1, 12.0f / 13}},      // wider than 2:1: rows cut
      {1440, 1080, true, {1.0f / 6, 0, 2.0f / 3, 1}},         // the 1920 x 1440 canvas
  };
  auto* bg = GameObject::Create("bg", root_);
  bg->transform().SetAnchorMin({0, 0});
  bg->transform().SetAnchorMax({1, 1});
  bg->transform().SetSizeDelta({0, 0});
  auto* raw = bg->AddComponent<RawImage>();
  raw->SetTexture(texture_);
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + (c.cover ? " cover" : "");
    Screen::SetSize(c.width, c.height);
    raw->SetCover(c.cover);
    const DrawQuad& q = OnlyQuad();
    EXPECT_NEAR(q.uv.x, c.uv.x, 1e-4f) << name;
    EXPECT_NEAR(q.uv.y, c.uv.y, 1e-4f) << name;
    EXPECT_NEAR(q.uv.width, c.uv.width, 1e-4f) << name;
    EXPECT_NEAR(q.uv.height, c.uv.height, 1e-4f) << name;
    EXPECT_NEAR(q.corners[2].x, static_cast<float>(c.width), 1e-2f) << name << ": the whole window still";
  }
  // The fixture has no TearDown, so the shared window size is restored here for the tests that
  // follow.
  Screen::SetSize(1920, 1080);
}

}  // namespace
}  // namespace engine
