/*
 * Checks the two halves of a screenshot: painting the last drawn frame into pixels, and encoding
 * pixels as PNG. The first test must call RenderFrame before it captures, because lastFrame holds
 * what that call gathered from the canvas. The second needs no frame: it gives EncodePng a known
 * pattern and compares it with what SDL_image decodes, so it is built only where that library is
 * present.
 */
#include "engine/render/screen_capture.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/graphics.h"
#include "engine/render/png_encoder.h"
#include "engine/resources/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"

#ifdef PAWARENA_HAVE_SDL_IMAGE
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#endif

namespace engine {
namespace {

class ScreenCaptureTest : public ::testing::Test {
 protected:
};

TEST_F(ScreenCaptureTest, HeadlessCapturePaintsTheLastFrameInsideTheRectangle) {
  auto* root = GameObject::Create("ui");
  root->AddComponent<Canvas>();
  // A red 100 x 100 square at the canvas centre: window pixels 910..1010 by 490..590.
  auto* red = GameObject::Create("red", root);
  red->AddComponent<Image>()->SetColor({1, 0, 0, 1});
  Graphics::SetClearColor({0, 0, 1, 1});
  Graphics::RenderFrame();

  int w = 0, h = 0;
  auto pixels = ScreenCapture::Rasterize(Graphics::lastFrame(), {900, 480, 20, 30}, w, h);
  ASSERT_EQ(w, 20);
  ASSERT_EQ(h, 30);
  auto at = [&](int x, int yFromBottom) {
    // Rows run top to bottom, so y is flipped: at(15, 5) reads row 24. Unflipped it would read row
    // 5, window y 504, which is red.
    const std::size_t row = static_cast<std::size_t>(h - 1 - yFromBottom);
    const std::size_t i = (row * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3;
    return std::array<int, 3>{pixels[i], pixels[i + 1], pixels[i + 2]};
  };
  EXPECT_EQ(at(0, 0), (std::array<int, 3>{0, 0, 255}));    // (900, 480): outside
  EXPECT_EQ(at(15, 15), (std::array<int, 3>{255, 0, 0}));  // (915, 495): inside
  EXPECT_EQ(at(15, 5), (std::array<int, 3>{0, 0, 255}));   // (915, 485): below it

  // Clipped to the window; nothing left gives no bytes.
  auto png = ScreenCapture::CapturePng({1900, 1070, 100, 100});
  auto texture = Texture::FromPng("shot", png);
  ASSERT_TRUE(texture);
  // The window leaves 1920 - 1900 = 20 columns and 1080 - 1070 = 10 rows.
  EXPECT_EQ(texture->width(), 20);
  EXPECT_EQ(texture->height(), 10);
  EXPECT_TRUE(ScreenCapture::CapturePng({3000, 0, 10, 10}).empty());
  EXPECT_TRUE(ScreenCapture::CapturePng({0, 0, 0, 10}).empty());
}

#ifdef PAWARENA_HAVE_SDL_IMAGE
TEST(PngEncoderTest, ARealDecoderReadsThePixelsBack) {
  const int w = 300, h = 250;  // more than one stored block
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3));
  // The pattern repeats every 251 bytes, which does not divide the 900-byte row, so neighbouring
  // rows differ and a shifted row is noticed.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 % 251);
  auto png = EncodePng(w, h, 3, rgb);
  SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
  SDL_Surface* surface = IMG_LoadPNG_RW(rw);
  SDL_RWclose(rw);
  ASSERT_NE(surface, nullptr) << IMG_GetError();
  // The decoder picks its own pixel format; RGB24 fixes the byte order for the comparison.
  SDL_Surface* rgb24 = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0);
  ASSERT_NE(rgb24, nullptr);
  ASSERT_EQ(rgb24->w, w);
  ASSERT_EQ(rgb24->h, h);
  bool same = true;
  for (int y = 0; y < h && same; ++y) {
    // Surface rows may be padded, so step by pitch.
    const auto* row = static_cast<const std::uint8_t*>(rgb24->pixels) + y * rgb24->pitch;
    for (int x = 0; x < w * 3; ++x) same &= row[x] == rgb[static_cast<std::size_t>(y * w * 3 + x)];
  }
  EXPECT_TRUE(same);
  SDL_FreeSurface(rgb24);
  SDL_FreeSurface(surface);
}
#endif

}  // namespace
}  // namespace engine
