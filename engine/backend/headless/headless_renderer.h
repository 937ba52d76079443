#pragma once

#include <memory>
#include <string>

#include "engine/render/renderer.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

class SdlRenderer;

// Draws frames with SDL's software renderer into a surface in memory: real pixels for
// screenshots and tests, no window and no display needed. The surface follows the frame's size.
// Painting is nearly all of a headless frame's cost and only a capture looks at the pixels, so
// the last frame is kept and painted when its pixels are asked for.
class HeadlessRenderer : public Renderer {
 public:
  explicit HeadlessRenderer(const std::string& fontPath = DefaultFontPath());
  ~HeadlessRenderer() override;
  HeadlessRenderer(const HeadlessRenderer&) = delete;
  HeadlessRenderer& operator=(const HeadlessRenderer&) = delete;

  void Render(const DrawList& frame) override;
  std::vector<std::uint8_t> CapturePng(const PixelRect& rect) override;
  const FontMetrics& fontMetrics() const override;

  // The pixels of the last frame (ARGB8888), null before the first.
  SDL_Surface* surface();

  static const char* DefaultFontPath();

 private:
  bool Resize(int width, int height);
  void PaintPending();

  std::string fontPath_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlRenderer> drawer_;
  std::unique_ptr<FontMetrics> metrics_;
  DrawList pending_;
  bool hasPending_ = false;
};

}  // namespace engine
