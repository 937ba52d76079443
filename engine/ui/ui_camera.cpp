#include "engine/ui/ui_camera.h"

#include <algorithm>

#include "engine/render/screen.h"
#include "engine/ui/canvas.h"

namespace engine {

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
