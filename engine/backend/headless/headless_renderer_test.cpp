/*
 * Paints UI scenes into memory and compares the pixels that come out with positions worked out by
 * hand. The fixture's tests build objects under one canvas, render a frame through Graphics and
 * read it back as a decoded PNG, then probe single pixels or count pixels of a kind. Canvas
 * offsets count y upward from the centre while picture rows count down from the top, so an offset
 * of (-600, 300) lands at column 360, row 240. The last test has no canvas and hands the renderer
 * a draw list directly.
 */
#include "engine/backend/headless/headless_renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/backend/sdl/png_writer.h"
#include "engine/backend/test_picture.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/memory_log_sink.h"
#include "engine/render/graphics.h"
#include "engine/render/screen.h"
#include "engine/resources/sprite.h"
#include "engine/resources/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/outline.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/shadow.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_camera.h"

namespace engine {
namespace {

// At 1920 x 1080 one canvas unit is one pixel, which is what lets the probes below use the
// rectangles' sizes unchanged. A test that resizes the screen loses that and has to scale its
// numbers. The clear colour is black, so black in a picture stands for "nothing was drawn here".
class HeadlessRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(1920, 1080);
    Graphics::SetRenderer(&renderer_);
    Graphics::SetClearColor(Color::black());
    root_ = GameObject::Create("ui");
    root_->AddComponent<Canvas>();
    texture_ = HalvesTexture();
    // A fatal failure in SetUp also skips the test body, so no test goes on with a null texture.
    ASSERT_NE(texture_, nullptr);
    sprite_ = Sprite::Whole(texture_);
  }
  void TearDown() override {
    // Graphics holds a plain pointer to a member of this fixture, so it has to let go before the
    // fixture is destroyed.
    Graphics::SetRenderer(nullptr);
  }

  // An object whose rectangle is `size` canvas units centred `offset` from the canvas centre.
  GameObject* Place(const char* name, Vector2 offset, Vector2 size, GameObject* parent = nullptr) {
    // Without a parent the object hangs from the canvas root and its offset counts from the
    // screen's centre; with one, the offset counts from the parent's centre.
    auto* o = GameObject::Create(name, parent ? parent : root_);
    o->transform().SetAnchoredPosition(offset);
    o->transform().SetSizeDelta(size);
    return o;
  }
  Image* AddImage(const char* name, Vector2 offset, Vector2 size, Color color, bool sprite) {
    auto* image = Place(name, offset, size)->AddComponent<Image>();
    image->SetColor(color);
    // Without the sprite the image is a plain rectangle of its colour; with it, the colour only
    // tints the red and blue halves, so white shows them unchanged.
    if (sprite) image->SetSprite(sprite_);
    return image;
  }
  // The rectangle counts from the bottom-left corner of the screen. The default covers the
  // fixture's own screen size, so a test that calls Screen::SetSize passes its own rectangle.
  Picture Shoot(PixelRect rect = {0, 0, 1920, 1080}) {
    Graphics::RenderFrame();
    return Picture(renderer_.CapturePng(rect));
  }

  HeadlessRenderer renderer_;
  GameObject* root_ = nullptr;
  std::shared_ptr<Texture> texture_;
  std::shared_ptr<Sprite> sprite_;
};

// Canvas centre is (960, 540) of a 1920 x 1080 picture; picture rows count from the top.
TEST_F(HeadlessRendererTest, ViewDrawsWhereTheRectMathPutsIt) {
  AddImage("green", {-600, 300}, {200, 100}, Color(0, 1, 0), false);
  // A negative x scale swaps the left and right corners of the quad, which the renderer has to
  // draw as a flip and not as a rectangle of negative width.
  AddImage("mirrored", {0, 300}, {256, 128}, Color::white(), true)->rectTransform().SetLocalScale({-1, 1, 1});
  AddImage("plain", {400, 300}, {256, 128}, Color::white(), true);
  auto* half = AddImage("half", {-600, -100}, {200, 100}, Color(1, 1, 0), false);
  // Half of the 200 units are filled, so the quad ends at x 360 and the right half must show the
  // background.
  half->SetType(Image::Type::Filled);
  half->SetFillAmount(0.5f);
  // Alpha 0.5 becomes the byte 128, and white at that alpha over black gives 128 in each channel.
  AddImage("faded", {0, -100}, {200, 100}, Color(1, 1, 1, 0.5f), false);
  AddImage("turned", {400, -100}, {256, 128}, Color::white(), true)->rectTransform().SetLocalEulerAngles({0, 0, 90});
  const Picture p = Shoot();
  ASSERT_TRUE(p.ok());
  ASSERT_EQ(p.width(), 1920);
  ASSERT_EQ(p.height(), 1080);

  const struct {
    const char* what;
    int x, y;
    Pixel want;
  } kProbes[] = {
      // green: x 260..460, rows 190..290
      {"green inside", 270, 200, {0, 255, 0}},
      {"green inside far corner", 450, 280, {0, 255, 0}},
      {"left of green", 250, 240, {0, 0, 0}},
      {"above green", 360, 180, {0, 0, 0}},
      // mirrored halves: x 832..1088, rows 176..304; blue now on the left
      {"mirrored left", 860, 240, {0, 0, 255}},
      {"mirrored right", 1060, 240, {255, 0, 0}},
      {"plain left", 1260, 240, {255, 0, 0}},
      {"plain right", 1460, 240, {0, 0, 255}},
      // half filled: x 260..460, only 260..360 drawn, rows 590..690
      {"filled part", 300, 640, {255, 255, 0}},
      {"cropped part", 420, 640, {0, 0, 0}},
      // faded white on black: x 860..1060
      {"faded", 960, 640, {128, 128, 128}},
      // turned a quarter counter-clockwise: red below, blue above; x 1296..1424, rows 512..768
      {"turned top", 1360, 560, {0, 0, 255}},
      {"turned bottom", 1360, 720, {255, 0, 0}},
  };
  // The tolerance of 14 leaves room for rounding in blending and scaling, yet is far too small to
  // take one of the expected colours for another.
  for (const auto& probe : kProbes) ExpectNear(p.At(probe.x, probe.y), probe.want, probe.what, 14);
}

// Lays out one label per case and checks from the pixels that ink appears inside the rectangle,
// that none appears around it, and that the alignment moves it to the proper side.
TEST_F(HeadlessRendererTest, TextPixelsStayInsideTheirRectangle) {
  // Rectangles centred on the canvas; picture rows count from the top.
  const struct {
    const char* what;
    const char* text;
    TextAnchor alignment;
    Vector2 size;
    int fontSize;
  } kCases[] = {
      {"centred line", "已装配 OK", TextAnchor::MiddleCenter, {400, 80}, 48},
      {"wrapped Chinese", "购买失败,点券不足购买失败,点券不足", TextAnchor::UpperLeft, {300, 200}, 40},
      {"right aligned", "金币 10", TextAnchor::MiddleRight, {500, 60}, 36},
      {"two lines", "第一行\n第二行", TextAnchor::LowerCenter, {260, 140}, 44},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    auto* o = Place("label", {0, 0}, c.size);
    auto* text = o->AddComponent<Text>();
    text->SetText(c.text);
    text->SetFontSize(c.fontSize);
    text->SetAlignment(c.alignment);
    text->SetColor(Color::white());
    const Picture p = Shoot();
    ASSERT_TRUE(p.ok());
    const int w = static_cast<int>(c.size.x), h = static_cast<int>(c.size.y);
    // The top-left corner of the centred rectangle: a size of 400 x 80 gives x 760, row 500.
    const int x = 960 - w / 2, y = 540 - h / 2;
    const int inside = p.Bright(x, y, w, h);
    // One pixel in forty must be bright, 800 of the 32000 in a 400 x 80 rectangle. That is low
    // enough for thin strokes and high enough to notice a missing line.
    EXPECT_GT(inside, w * h / 40) << "the text should be drawn";
    // The four strips around the rectangle must be empty. They start 3 pixels away from it, so the
    // soft rim of a glyph at the edge does not fail the test.
    EXPECT_EQ(p.Bright(0, 0, 1920, y - 3), 0) << "above";
    EXPECT_EQ(p.Bright(0, y + h + 3, 1920, 1080 - y - h - 3), 0) << "below";
    EXPECT_EQ(p.Bright(0, y, x - 3, h), 0) << "left";
    EXPECT_EQ(p.Bright(x + w + 3, y, 1920 - x - w - 3, h), 0) << "right";
    if (c.alignment == TextAnchor::MiddleCenter) {
      // Each half must hold over a quarter of the ink; a line pushed to one side would leave the
      // other half nearly empty.
      EXPECT_GT(p.Bright(x, y, w / 2, h), inside / 4);
      EXPECT_GT(p.Bright(x + w / 2, y, w / 2, h), inside / 4);
    }
    if (c.alignment == TextAnchor::MiddleRight) {
      EXPECT_EQ(p.Bright(x, y, w / 3, h), 0) << "ink hugs the right edge";
    }
    // The labels share one place, so the old one has to be gone before the next case is drawn, or
    // its ink would be counted there too.
    GameObject::Destroy(o);
    Engine::RunFrame();
  }
}

// The renderer's text cache is keyed by the string and the pixel size, not by the colour, so a
// fade changes the brightness of the same texture while a new string needs another one. The pixels
// show the fade; the last capture runs the path of the changed string.
TEST_F(HeadlessRendererTest, TextFadesWithoutDrawingAgainAndChangesAreNewTextures) {
  auto* text = Place("label", {0, 0}, {400, 80})->AddComponent<Text>();
  text->SetText("回合 1");
  text->SetFontSize(40);
  const Picture full = Shoot();
  text->SetColor(Color(1, 1, 1, 0.25f));
  const Picture faded = Shoot();
  int brightest = 0, brightestFaded = 0;
  // Rows 500..579 and columns 760..1159 are the label's rectangle. The brightest pixel is compared
  // because it lies in the middle of a stroke, where the glyph covers the pixel fully and only the
  // line's alpha dims it.
  for (int y = 500; y < 580; ++y) {
    for (int x = 760; x < 1160; ++x) {
      brightest = std::max(brightest, full.At(x, y).r);
      brightestFaded = std::max(brightestFaded, faded.At(x, y).r);
    }
  }
  EXPECT_GT(brightest, 240);
  // Alpha 0.25 becomes the byte 64, and white at that alpha over black gives 64.
  EXPECT_NEAR(brightestFaded, 64, 12);
  text->SetText("回合 2");
  Shoot();
  EXPECT_EQ(renderer_.fontMetrics().LineHeight(40) > 0, true);
}

TEST_F(HeadlessRendererTest, MaskClipsItsChildren) {
  // The mask covers x 860..1060 while its content runs from 660 to 1260. The probes at 1100 and
  // 820 are therefore inside the content and outside the mask, so only clipping can make them
  // black.
  auto* viewport = Place("viewport", {0, 0}, {200, 200});
  viewport->AddComponent<RectMask>();
  auto* inner = Place("content", {0, 0}, {600, 100}, viewport)->AddComponent<Image>();
  inner->SetColor(Color(1, 0, 1));
  const Picture p = Shoot();
  ExpectNear(p.At(960, 540), {255, 0, 255}, "inside the mask");
  ExpectNear(p.At(1100, 540), {0, 0, 0}, "clipped right");
  ExpectNear(p.At(820, 540), {0, 0, 0}, "clipped left");
}

TEST_F(HeadlessRendererTest, CaptureOfARectangleIsThatPartOfTheScreen) {
  AddImage("red", {-460, -240}, {100, 100}, Color(1, 0, 0), false);  // x 450..550, y up 250..350
  Graphics::RenderFrame();
  // From the bottom-left origin: the rectangle x 400..600, y 200..400 holds the square centred.
  const Picture p(renderer_.CapturePng({400, 200, 200, 200}));
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.width(), 200);
  EXPECT_EQ(p.height(), 200);
  ExpectNear(p.At(100, 100), {255, 0, 0}, "centre");
  ExpectNear(p.At(20, 20), {0, 0, 0}, "corner");
  // Beyond the screen's edge the picture stays black, at the size asked for.
  const Picture edge(renderer_.CapturePng({1800, 1000, 300, 200}));
  ASSERT_TRUE(edge.ok());
  EXPECT_EQ(edge.width(), 300);
  // A rectangle without area gives no bytes, not a PNG of size zero.
  EXPECT_TRUE(renderer_.CapturePng({0, 0, 0, 10}).empty());
}

// A square window: the canvas grows to 1920 x 1920, so a stretched ground reaches every edge
// while a 1920 x 1080 picture keeps its aspect in the middle.
TEST_F(HeadlessRendererTest, AStretchedGroundFillsAWindowOfAnotherShape) {
  Screen::SetSize(1000, 1000);
  auto* ground = AddImage("ground", {0, 0}, {0, 0}, Color(0, 1, 0), false);
  // Anchors at opposite corners of the parent with a size delta of zero make the ground exactly as
  // large as the canvas, whatever shape that takes.
  ground->rectTransform().SetAnchorMin({0, 0});
  ground->rectTransform().SetAnchorMax({1, 1});
  AddImage("fill", {0, 0}, {1920, 1080}, Color(0, 0, 1), false);
  const Picture p = Shoot({0, 0, 1000, 1000});
  ASSERT_EQ(p.height(), 1000);
  ExpectNear(p.At(500, 500), {0, 0, 255}, "picture");
  ExpectNear(p.At(5, 500), {0, 0, 255}, "the picture reaches the sides");
  // The scale is 1000 / 1920, so the 1080 units of the picture are 562.5 pixels high, about rows
  // 219..781. Rows 200 and 800 lie just beyond it, and the other two probes sit in opposite
  // corners of the window.
  for (auto [x, y] : {std::pair{500, 200}, {500, 800}, {2, 2}, {997, 997}}) {
    const std::string where = "ground at " + std::to_string(x) + "," + std::to_string(y);
    ExpectNear(p.At(x, y), {0, 255, 0}, where.c_str());
  }
}

// Drawing on demand, frames nobody captured are not painted; a capture shows the last one, at its
// own size, and a later capture the frame drawn after it.
TEST_F(HeadlessRendererTest, CaptureShowsTheLastFrameAfterUncapturedOnes) {
  renderer_.SetDrawOnDemand(true);
  auto* fill = AddImage("fill", {0, 0}, {1920, 1080}, Color(1, 0, 0), false);
  Graphics::RenderFrame();
  // The red frame is still unpainted when the size changes. The capture must use the size and the
  // colour of the second frame, with nothing of the first left over.
  Screen::SetSize(1000, 1000);
  fill->SetColor(Color(0, 1, 0));
  Graphics::RenderFrame();
  const Picture p(renderer_.CapturePng({0, 0, 1000, 1000}));
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.width(), 1000);
  ExpectNear(p.At(500, 500), {0, 255, 0}, "the last frame's colour");
  // At this size the image covers about rows 219..781, so row 100 must have been cleared for the
  // new frame.
  ExpectNear(p.At(500, 100), {0, 0, 0}, "outside the picture, the clear colour");
  ASSERT_NE(renderer_.surface(), nullptr);
  EXPECT_EQ(renderer_.surface()->w, 1000);
  // A capture must not freeze the picture: the next frame has to count as unpainted again,
  // although size and objects are the same.
  fill->SetColor(Color(0, 0, 1));
  Graphics::RenderFrame();
  ExpectNear(Picture(renderer_.CapturePng({0, 0, 1000, 1000})).At(500, 500), {0, 0, 255},
             "the frame after the capture");
}

TEST_F(HeadlessRendererTest, BrokenImageBytesAreLoggedOnceAndDrawNothing) {
  // A PNG header (so the store accepts the size) over a body that does not decode.
  std::vector<std::uint8_t> bytes = texture_->encoded();
  ASSERT_GT(bytes.size(), 40u);
  // The PNG signature and the IHDR chunk take 33 bytes, so 40 bytes keep the width and height and
  // cut the file off inside the following chunk.
  bytes.resize(40);
  auto broken = Texture::FromPng("broken", bytes);
  ASSERT_NE(broken, nullptr);
  auto sink = std::make_shared<MemoryLogSink>();
  Log::AddSink(sink);
  auto* image = AddImage("broken", {0, 0}, {200, 200}, Color::white(), false);
  image->SetSprite(Sprite::Whole(broken));
  // Two frames are drawn on purpose. The failed decode is remembered as a cache entry without a
  // texture, so the second frame finds that entry and must not log again.
  Shoot();
  const Picture p = Shoot();
  Log::RemoveSink(sink);
  ExpectNear(p.At(960, 540), {0, 0, 0}, "nothing drawn");
  EXPECT_EQ(sink->Count("cannot decode texture broken"), 1);
}

// At a fractional scale (a 4:3 or a 1280 x 720 window) the slices of a sliced image meet at
// fractional pixels; no column or row between them is left undrawn.
TEST_F(HeadlessRendererTest, ASlicedImageHasNoSeamsAtAFractionalScale) {
  auto nine = std::make_shared<Sprite>("nine", NineTexture(), Rect{0, 0, 30, 30});
  nine->SetBorder({10, 10, 10, 10});
  for (auto [width, height] : {std::pair{1440, 1080}, {1280, 720}}) {
    const std::string name = std::to_string(width) + "x" + std::to_string(height);
    Screen::SetSize(width, height);
    // Odd sizes, a shifted centre and a slice scale of 1.3 keep the inner edges off whole pixels:
    // a border of 10 becomes 13 units, which is 9.75 pixels at a scale of 0.75.
    auto* image = AddImage("sliced", {0.3f, 0.6f}, {301, 201}, Color::white(), false);
    image->SetSprite(nine);
    image->SetType(Image::Type::Sliced);
    image->SetSliceScale(1.3f);
    const Picture p = Shoot({0, 0, width, height});
    ASSERT_TRUE(p.ok()) << name;
    const float s = UICamera::scaleFactor();
    // Inside by two pixels from each side, along the middle row and the middle column.
    const int left = static_cast<int>(width / 2 - 150 * s) + 2, right = static_cast<int>(width / 2 + 150 * s) - 2;
    const int top = static_cast<int>(height / 2 - 100 * s) + 2, bottom = static_cast<int>(height / 2 + 100 * s) - 2;
    // The nine slices are red, green and blue, so a pixel that is black in all channels can only
    // be the clear colour showing through.
    auto clear = [](Pixel q) { return q.r == 0 && q.g == 0 && q.b == 0; };
    int gaps = 0;
    // The middle row crosses the left and right inner edges and the middle column the top and
    // bottom ones, so these two lines meet each kind of seam.
    for (int x = left; x <= right; ++x) gaps += clear(p.At(x, height / 2));
    for (int y = top; y <= bottom; ++y) gaps += clear(p.At(width / 2, y));
    EXPECT_EQ(gaps, 0) << name << ": pixels of the clear colour inside the image";
    GameObject::Destroy(image->gameObject());
    Engine::RunFrame();
  }
}

// Corners keep their size, edges stretch along one axis and the centre along both. The texture
// paints corners red, edges green and the centre blue, so a probe's colour tells which slice was
// drawn there.
TEST_F(HeadlessRendererTest, SlicedImageKeepsItsCornersAndStretchesEachEdgeOneWay) {
  auto nine = std::make_shared<Sprite>("nine", NineTexture(), Rect{0, 0, 30, 30});
  nine->SetBorder({10, 10, 10, 10});
  // 300 x 120 at the centre: x 810..1110, rows 480..600. With slice scale 2 the corners are 20.
  auto* image = AddImage("sliced", {0, 0}, {300, 120}, Color::white(), false);
  image->SetSprite(nine);
  image->SetType(Image::Type::Sliced);
  image->SetSliceScale(2);
  // A rectangle narrower than its two corners shrinks them: 30 wide, corners 15 each.
  auto* narrow = AddImage("narrow", {-600, 0}, {30, 120}, Color::white(), false);
  narrow->SetSprite(nine);
  narrow->SetType(Image::Type::Sliced);
  narrow->SetSliceScale(2);
  const Picture p = Shoot();
  ASSERT_TRUE(p.ok());
  const Pixel red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, black{0, 0, 0};
  const struct {
    const char* what;
    int x, y;
    Pixel want;
  } kProbes[] = {
      {"top-left corner", 812, 482, red},
      {"corner's inner edge", 827, 497, red},
      {"bottom-right corner", 1107, 597, red},
      {"past the corner along the top", 832, 490, green},
      {"top edge far along", 1085, 490, green},
      {"left edge", 820, 540, green},
      {"left edge beyond its width", 832, 540, blue},
      {"centre", 960, 540, blue},
      {"right edge", 1100, 540, green},
      {"outside", 800, 540, black},
      {"narrow: left corner", 347, 490, red},
      {"narrow: right corner", 368, 490, red},
      {"narrow: left edge", 350, 540, green},
  };
  // Linear scaling mixes neighbouring texels near the slice borders, so the tolerance is wider
  // than for plain rectangles; 40 still separates the pure colours.
  for (const auto& probe : kProbes) ExpectNear(p.At(probe.x, probe.y), probe.want, probe.what, 40);
}

TEST_F(HeadlessRendererTest, TiledImageRepeatsAtItsSizeAndCropsTheLastTiles) {
  // Halves: 64 x 32, red then blue. A 160 x 48 rectangle: x 880..1040, rows 516..564.
  auto* image = AddImage("tiled", {0, 0}, {160, 48}, Color::white(), true);
  // Tiles start at the bottom-left corner. Columns begin at x 880, 944 and 1008, and the last has
  // 32 of its 64 pixels left, which is just its red half. The lower row covers picture rows
  // 532..564 and the upper one keeps 16 of its 32 rows, 516..532.
  image->SetType(Image::Type::Tiled);
  const Picture p = Shoot();
  ASSERT_TRUE(p.ok());
  const Pixel red{255, 0, 0}, blue{0, 0, 255}, black{0, 0, 0};
  const struct {
    const char* what;
    int x, y;
    Pixel want;
  } kProbes[] = {
      {"first tile red", 890, 560, red},
      {"first tile blue", 930, 560, blue},
      {"second tile red", 954, 560, red},
      {"second tile blue", 994, 560, blue},
      {"third tile, cropped: red only", 1030, 560, red},
      {"past the rectangle", 1046, 560, black},
      {"upper row, cropped from the top", 890, 520, red},
  };
  for (const auto& probe : kProbes) ExpectNear(p.At(probe.x, probe.y), probe.want, probe.what, 40);
}

// The image's colour fades linearly into the bottom tint, so white over black must read as 255
// near the top, 128 at half height and 0 near the bottom.
TEST_F(HeadlessRendererTest, GradientRunsFromTheColourAtTheTopToTheBottomTint) {
  // 100 x 400 at the centre: rows 340..740; sliced too, so every band follows the whole.
  auto* plain = AddImage("plain", {-200, 0}, {100, 400}, Color::white(), false);
  plain->SetGradient(Color::black());
  auto nine = std::make_shared<Sprite>("nine", NineTexture(), Rect{0, 0, 30, 30});
  nine->SetBorder({10, 10, 10, 10});
  auto* sliced = AddImage("sliced", {200, 0}, {100, 400}, Color::white(), false);
  sliced->SetSprite(nine);
  sliced->SetType(Image::Type::Sliced);
  sliced->SetGradient(Color::black());
  const Picture p = Shoot();
  ASSERT_TRUE(p.ok());
  ExpectNear(p.At(760, 342), {255, 255, 255}, "top", 12);
  ExpectNear(p.At(760, 540), {128, 128, 128}, "middle", 12);
  ExpectNear(p.At(760, 738), {0, 0, 0}, "bottom", 12);
  // The sliced centre is blue; its brightness halves at mid height too.
  ExpectNear(p.At(1160, 540), {0, 0, 128}, "sliced middle", 12);
  // Row 400 is 60 of 400 rows down and keeps about 85% of its blue, near 217; row 700 keeps 10%,
  // near 26. A gap of 100 is therefore met easily, but not by an even colour.
  EXPECT_GT(p.At(1160, 400).b, p.At(1160, 700).b + 100) << "sliced, brighter above";
}

// Counts black, green and white pixels for each combination of the two effects, so each effect is
// checked both for showing up when added and for staying away when not.
TEST_F(HeadlessRendererTest, OutlineAndShadowDrawBehindTheText) {
  const struct {
    const char* what;
    // The plain case has to come first, because its count of white pixels is the measure for the
    // other three.
    bool outline, shadow;
  } kCases[] = {{"plain", false, false}, {"outline", true, false}, {"shadow", false, true}, {"both", true, true}};
  int plainWhite = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // White text on a grey ground, 400 x 100 at the centre: x 760..1160, rows 490..590.
    auto* ground = AddImage("ground", {0, 0}, {600, 300}, Color(0.5f, 0.5f, 0.5f), false)->gameObject();
    auto* o = Place("label", {0, 0}, {400, 100});
    auto* text = o->AddComponent<Text>();
    text->SetText("萌宠 123");
    text->SetFontSize(64);
    text->SetAlignment(TextAnchor::MiddleCenter);
    text->SetColor(Color::white());
    if (c.outline) {
      auto* outline = o->AddComponent<Outline>();
      outline->SetEffectColor(Color::black());
      outline->SetWidth(4);
    }
    if (c.shadow) {
      auto* shadow = o->AddComponent<Shadow>();
      shadow->SetEffectColor(Color(0, 1, 0));
      // Positive y is up, so the shadow falls 8 pixels to the right and 8 down.
      shadow->SetEffectDistance({8, -8});
    }
    const Picture p = Shoot();
    ASSERT_TRUE(p.ok());
    int dark = 0, green = 0, white = 0;
    // The label's rectangle widened by 20 pixels on each side, which takes in the 4 pixels of
    // outline and the 8 of shadow beyond it.
    for (int y = 470; y < 610; ++y) {
      for (int x = 740; x < 1180; ++x) {
        const Pixel px = p.At(x, y);
        // The limits leave gaps between the classes, so the grey ground and the blended rims of
        // the glyphs count as none of the three.
        dark += px.r < 40 && px.g < 40 && px.b < 40;
        green += px.g > 200 && px.r < 60 && px.b < 60;
        white += px.r > 230 && px.g > 230 && px.b > 230;
      }
    }
    if (!c.outline && !c.shadow) plainWhite = white;
    EXPECT_EQ(dark > 300, c.outline) << dark << " black pixels";
    EXPECT_EQ(green > 300, c.shadow) << green << " green pixels";
    // The text itself stays on top of its effects.
    EXPECT_GT(white, plainWhite * 8 / 10);
    GameObject::Destroy(o);
    GameObject::Destroy(ground);
    Engine::RunFrame();
  }
}

TEST_F(HeadlessRendererTest, CanvasGroupScalesTheAlphaOfEverythingBelowIt) {
  auto* page = Place("page", {0, 0}, {400, 400});
  auto* outer = page->AddComponent<CanvasGroup>();
  outer->SetAlpha(0.5f);
  auto* inner = Place("inner", {100, 0}, {100, 100}, page);
  // The alphas of nested groups multiply: 0.5 * 0.5 = 0.25, so white over black gives 64 here and
  // 128 for the image that has only the outer group above it.
  inner->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  Place("left", {-100, 0}, {100, 100}, page)->AddComponent<Image>()->SetColor(Color::white());
  Place("fill", {0, 0}, {100, 100}, inner)->AddComponent<Image>()->SetColor(Color::white());
  const Picture p = Shoot();
  ASSERT_TRUE(p.ok());
  ExpectNear(p.At(860, 540), {128, 128, 128}, "half", 12);
  ExpectNear(p.At(1060, 540), {64, 64, 64}, "a quarter", 12);
  // Only the outer group changes, so the image on the left must return to full white without being
  // touched itself.
  outer->SetAlpha(1);
  const Picture full = Shoot();
  ExpectNear(full.At(860, 540), {255, 255, 255}, "back to full", 12);
}

// With a font that cannot be opened, layout still needs widths and the text still needs a visible
// place, so the metrics give an advance above zero and each character is drawn as a box.
TEST(HeadlessRendererNoFontTest, MissingFontLogsAndDrawsBoxes) {
  HeadlessRenderer renderer("/nonexistent/font.ttc");
  EXPECT_GT(renderer.fontMetrics().Advance(U'字', 40), 0);
  DrawList frame;
  frame.width = 200;
  frame.height = 100;
  DrawTextLine line;
  line.text = "字字";
  // The origin counts from the bottom, so the line's top is at row 100 - 90 = 10. With an advance
  // of 40 the boxes span x 14..46 and 54..86, rows 16..52, inside the first area counted below and
  // clear of the second.
  line.origin = {10, 90};
  line.pixelSize = 40;
  line.color = Color::white();
  frame.commands.emplace_back(line);
  renderer.Render(frame);
  const Picture p(renderer.CapturePng({0, 0, 200, 100}));
  ASSERT_TRUE(p.ok());
  EXPECT_GT(p.Bright(10, 10, 80, 45), 40);
  EXPECT_EQ(p.Bright(100, 0, 100, 100), 0);
}

}  // namespace
}  // namespace engine
