/*
 * Maps points between window pixels, canvas units counted from the canvas centre, and world units.
 * The point conversions share one uniform scale and one letterbox corner, both worked out from the
 * window size on each call. The matrix form folds the same steps into a scale and an offset.
 */
#include "engine/ui/ui_camera.h"

#include <algorithm>

#include "engine/render/screen.h"
#include "engine/ui/canvas.h"

namespace engine {

// The smaller ratio wins so the whole canvas fits. A 1280 x 1024 window gives min(0.667, 0.948) =
// 0.667, and canvasScreenOrigin then leaves (1024 - 720) / 2 = 152 pixels below the canvas.
float UICamera::scaleFactor() {
  const float sx = static_cast<float>(Screen::width()) / Canvas::kReferenceSize.x;
  const float sy = static_cast<float>(Screen::height()) / Canvas::kReferenceSize.y;
  return std::min(sx, sy);
}

Vector2 UICamera::canvasScreenOrigin() {
  const float s = scaleFactor();
  return {(static_cast<float>(Screen::width()) - Canvas::kReferenceSize.x * s) / 2,
          (static_cast<float>(Screen::height()) - Canvas::kReferenceSize.y * s) / 2};
}

Vector2 UICamera::CanvasToScreen(Vector2 p) {
  const float s = scaleFactor();
  return canvasScreenOrigin() + (p + Canvas::kReferenceSize * 0.5f) * s;
}

Vector2 UICamera::ScreenToCanvas(Vector2 screen) {
  const float s = scaleFactor();
  return (screen - canvasScreenOrigin()) / s - Canvas::kReferenceSize * 0.5f;
}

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
  const float k = scaleFactor() * Canvas::kUnitsPerWorldUnit;
  // World (0, 0) is the canvas centre, so its window position is the translation.
  const Vector2 o = canvasScreenOrigin() + Canvas::kReferenceSize * (0.5f * scaleFactor());
  Matrix4x4 m;
  m.m[0][0] = k;
  m.m[1][1] = k;
  m.m[0][3] = o.x;
  m.m[1][3] = o.y;
  cached = m;
  return m;
}

}  // namespace engine
