/*
 * Turns a window rectangle of the last frame into PNG bytes. The renderer supplies them when one
 * is set; otherwise the frame's draw list is painted into a float RGB buffer, converted to bytes
 * and encoded. Commands are painted in list order, so later quads blend over earlier ones. Window
 * y runs upward while image rows run downward, and the flip is made where a pixel is written.
 */
#include "engine/render/screen_capture.h"

#include <algorithm>
#include <cmath>

#include "engine/render/graphics.h"
#include "engine/render/png_encoder.h"
#include "engine/render/screen.h"

namespace engine {
namespace {

// Positive when p lies to the left of the line from a to b, negative to the right, zero on it.
float Cross(Vector2 a, Vector2 b, Vector2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Inside a convex quad whatever its winding (mirrored objects turn it over).
bool InQuad(const std::array<Vector2, 4>& q, Vector2 p) {
  bool anyPositive = false, anyNegative = false;
  for (int i = 0; i < 4; ++i) {
    const float c = Cross(q[static_cast<std::size_t>(i)], q[static_cast<std::size_t>((i + 1) % 4)], p);
    anyPositive |= c > 0;
    anyNegative |= c < 0;
  }
  // A point on an edge gives zero there, which counts for neither side, so edges belong to the
  // quad.
  return !(anyPositive && anyNegative);
}

// Clamps both edges rather than the size, so only the part outside is lost: {1900, 1070, 100, 100}
// in a 1920 x 1080 window becomes 20 x 10. A rectangle wholly outside ends with a zero width or
// height.
PixelRect Clip(const PixelRect& r, int width, int height) {
  const int x0 = std::clamp(r.x, 0, width), y0 = std::clamp(r.y, 0, height);
  const int x1 = std::clamp(r.x + r.width, 0, width), y1 = std::clamp(r.y + r.height, 0, height);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

std::vector<std::uint8_t> ScreenCapture::Rasterize(const DrawList& frame, const PixelRect& wanted, int& width,
                                                   int& height) {
  // A frame that was never drawn has size 0; the screen size stands in for it.
  const int fw = frame.width > 0 ? frame.width : Screen::width();
  const int fh = frame.height > 0 ? frame.height : Screen::height();
  const PixelRect r = Clip(wanted, fw, fh);
  width = r.width;
  height = r.height;
  // Colours stay in floats until the end, so stacked translucent quads do not add up rounding
  // errors.
  std::vector<float> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = frame.clearColor.r, rgb[i + 1] = frame.clearColor.g, rgb[i + 2] = frame.clearColor.b;
  }
  for (const auto& command : frame.commands) {
    const auto* q = std::get_if<DrawQuad>(&command);
    if (!q || q->color.a <= 0) continue;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (auto& c : q->corners) {
      minX = std::min(minX, c.x), minY = std::min(minY, c.y), maxX = std::max(maxX, c.x), maxY = std::max(maxY, c.y);
    }
    if (q->clipped) {
      minX = std::max(minX, q->clip.x), minY = std::max(minY, q->clip.y);
      maxX = std::min(maxX, q->clip.xMax()), maxY = std::min(maxY, q->clip.yMax());
    }
    // Rounding outward keeps each pixel the quad might touch; the centre test below decides. An
    // empty overlap leaves x0 >= x1 or y0 >= y1, and the loops do not run.
    const int x0 = std::max(r.x, static_cast<int>(std::floor(minX)));
    const int x1 = std::min(r.x + r.width, static_cast<int>(std::ceil(maxX)));
    const int y0 = std::max(r.y, static_cast<int>(std::floor(minY)));
    const int y1 = std::min(r.y + r.height, static_cast<int>(std::ceil(maxY)));
    const float a = std::min(1.0f, q->color.a);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const Vector2 centre{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
        if (!InQuad(q->corners, centre)) continue;
        // Rows run top to bottom in the image; window y runs upward.
        const std::size_t row = static_cast<std::size_t>(r.y + r.height - 1 - y);
        // For a rectangle at y 480 with height 30, window y 480 lands in row 29 and y 509 in row
        // 0.
        const std::size_t i = (row * static_cast<std::size_t>(width) + static_cast<std::size_t>(x - r.x)) * 3;
        // Moves the colour towards the quad's by its alpha: red at 0.5 over blue gives (0.5, 0,
        // 0.5), written out as 128, 0, 128.
        rgb[i] += (q->color.r - rgb[i]) * a;
        rgb[i + 1] += (q->color.g - rgb[i + 1]) * a;
        rgb[i + 2] += (q->color.b - rgb[i + 2]) * a;
      }
    }
  }
  std::vector<std::uint8_t> bytes(rgb.size());
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(std::lround(std::clamp(rgb[i], 0.0f, 1.0f) * 255));
  }
  return bytes;
}

std::vector<std::uint8_t> ScreenCapture::CapturePng(const PixelRect& rect) {
  if (Renderer* renderer = Graphics::renderer()) {
    // Clipped here so that the renderer is never asked for pixels outside the window or for an
    // empty rectangle.
    const PixelRect r = Clip(rect, Screen::width(), Screen::height());
    if (r.width <= 0 || r.height <= 0) return {};
    return renderer->CapturePng(r);
  }
  int w = 0, h = 0;
  auto pixels = Rasterize(Graphics::lastFrame(), rect, w, h);
  if (w <= 0 || h <= 0) return {};
  return EncodePng(w, h, 3, pixels);
}

std::vector<std::uint8_t> ScreenCapture::CaptureScreenPng() {
  return CapturePng({0, 0, Screen::width(), Screen::height()});
}

}  // namespace engine
