#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/font_metrics.h"

namespace engine {

// A window pixel rectangle, origin bottom left.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// What a backend implements to put frames on a screen (a window, or pixels in memory).
class Renderer {
 public:
  virtual ~Renderer() = default;
  // Draws one frame and presents it.
  virtual void Render(const DrawList& frame) = 0;
  // The pixels of the last presented frame inside `rect` as PNG bytes; empty on failure.
  virtual std::vector<std::uint8_t> CapturePng(const PixelRect& rect) = 0;
  virtual const FontMetrics& fontMetrics() const = 0;
};

}  // namespace engine
