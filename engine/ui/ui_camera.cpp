/*
 * Converts between window pixels, canvas units and world units by one uniform scale about the
 * window's centre. The world functions go through the canvas ones and pass z along unchanged. The
 * screen size is read at call time, so results follow a resize.
 */
#include "engine/ui/ui_camera.h"

#include <algorithm>

#include "engine/render/screen.h"
#include "engine/ui/canvas.h"

namespace engine {

// The smaller ratio wins: a 1920 x 1200 window gives 1 and about 1.11, so the scale is 1 and the
// spare room lies above and below.
float UICamera::scaleFactor() {
  const float sx = static_cast<float>(Screen::width()) / Canvas::kReferenceSize.x;
  const float sy = static_cast<float>(Screen::height()) / Canvas::kReferenceSize.y;
  return std::min(sx, sy);
}

namespace {

Vector2 ScreenCentre() { return {static_cast<float>(Screen::width()) / 2, static_cast<float>(Screen::height()) / 2}; }

}  // namespace

Vector2 UICamera::CanvasToScreen(Vector2 p) { return ScreenCentre() + p * scaleFactor(); }

Vector2 UICamera::ScreenToCanvas(Vector2 screen) { return (screen - ScreenCentre()) / scaleFactor(); }

Vector3 UICamera::ScreenToWorldPoint(Vector3 screen) {
  const Vector2 c = ScreenToCanvas(screen.xy()) / Canvas::kUnitsPerWorldUnit;
  return {c.x, c.y, screen.z};
}

Vector3 UICamera::WorldToScreenPoint(Vector3 world) {
  const Vector2 s = CanvasToScreen(world.xy() * Canvas::kUnitsPerWorldUnit);
  return {s.x, s.y, world.z};
}

}  // namespace engine

namespace engine {

Matrix4x4 UICamera::worldToScreenMatrix() {
  // Drawing asks for it once per quad; it only changes with the window.
  static int width = 0, height = 0;
  static Matrix4x4 cached;
  if (width == Screen::width() && height == Screen::height()) return cached;
  width = Screen::width();
  height = Screen::height();
  // Folds both steps of WorldToScreenPoint into one scale, with the window's centre as the
  // translation in the last column; the two must change together.
  const float k = scaleFactor() * Canvas::kUnitsPerWorldUnit;
  const Vector2 o = ScreenCentre();
  Matrix4x4 m;
  m.m[0][0] = k;
  m.m[1][1] = k;
  m.m[0][3] = o.x;
  m.m[1][3] = o.y;
  cached = m;
  return m;
}

}  // namespace engine
