#pragma once

// Test helpers: a decoded capture to probe, and a small two-coloured texture.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/backend/sdl/png_writer.h"
#include "engine/resources/texture.h"

namespace engine {

struct Pixel {
  int r, g, b;
};

// A decoded capture; y counts from the image's top row.
class Picture {
 public:
  explicit Picture(const std::vector<std::uint8_t>& png) {
    SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
    SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (loaded) {
      surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(loaded);
    }
  }
  ~Picture() { SDL_FreeSurface(surface_); }
  bool ok() const { return surface_ != nullptr; }
  int width() const { return surface_->w; }
  int height() const { return surface_->h; }
  Pixel At(int x, int y) const {
    const auto* p = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch + x * 4;
    return {p[0], p[1], p[2]};
  }
  // Pixels in the box (x, y, w, h) whose brightest channel exceeds `threshold`.
  int Bright(int x, int y, int w, int h, int threshold = 128) const {
    int n = 0;
    for (int j = y; j < y + h; ++j) {
      for (int i = x; i < x + w; ++i) {
        const Pixel p = At(i, j);
        n += std::max({p.r, p.g, p.b}) > threshold;
      }
    }
    return n;
  }

 private:
  SDL_Surface* surface_ = nullptr;
};

inline void ExpectNear(Pixel got, Pixel want, const char* what, int tolerance = 12) {
  EXPECT_NEAR(got.r, want.r, tolerance) << what;
  EXPECT_NEAR(got.g, want.g, tolerance) << what;
  EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

// A 64 x 32 texture: red left half, blue right half.
inline std::shared_ptr<Texture> HalvesTexture() {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 32, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Rect left{0, 0, 32, 32}, right{32, 0, 32, 32};
  SDL_FillRect(s, &left, SDL_MapRGBA(s->format, 255, 0, 0, 255));
  SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 0, 255, 255));
  auto png = EncodePng(s);
  SDL_FreeSurface(s);
  return Texture::FromPng("halves", std::move(png));
}

// A 30 x 30 texture cut in thirds: red corners, green edges, a blue centre (a nine-slice
// sprite with 10-pixel borders).
inline std::shared_ptr<Texture> NineTexture() {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 30, 30, 32, SDL_PIXELFORMAT_RGBA32);
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      const SDL_Rect part{i * 10, j * 10, 10, 10};
      const int edges = (i == 1) + (j == 1);
      SDL_FillRect(s, &part,
                   edges == 0   ? SDL_MapRGBA(s->format, 255, 0, 0, 255)
                   : edges == 1 ? SDL_MapRGBA(s->format, 0, 255, 0, 255)
                                : SDL_MapRGBA(s->format, 0, 0, 255, 255));
    }
  }
  auto png = EncodePng(s);
  SDL_FreeSurface(s);
  return Texture::FromPng("nine", std::move(png));
}

}  // namespace engine
