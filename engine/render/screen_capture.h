#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/renderer.h"

namespace engine {

// PNG bytes (RGB, 8 bits a channel) of a window rectangle of the frame drawn last. Call it at
// the end of the frame (after the Render phase) to see that frame. The rectangle is clipped
// to the window; an empty one gives no bytes. With a renderer the pixels are its own; without
// one (headless tests) the last frame's draw list is painted in software: quads in their
// colour (a texture's pixels are not decoded; its quad shows the tint), text as nothing.
class ScreenCapture {
 public:
  static std::vector<std::uint8_t> CapturePng(const PixelRect& rect);
  // The whole window.
  static std::vector<std::uint8_t> CaptureScreenPng();
  // The software painting itself: RGB rows top to bottom of `rect` (clipped to the frame).
  static std::vector<std::uint8_t> Rasterize(const DrawList& frame, const PixelRect& rect, int& width, int& height);
};

}  // namespace engine
