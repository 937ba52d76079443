#pragma once

#include "engine/math/matrix4x4.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

namespace engine {

// The orthographic camera in front of the canvas. It sits at world z = 0 looking along +z,
// so a screen point's z is a depth that becomes the world z. World x and y are canvas units
// / 100 around the canvas centre, which is the window's centre; the canvas covers the whole
// window (Canvas::size). Screen points are window pixels, origin bottom left.
class UICamera {
 public:
  static Vector3 ScreenToWorldPoint(Vector3 screen);
  static Vector3 WorldToScreenPoint(Vector3 world);
  // The same mapping as a matrix (x and y to window pixels, z kept), for drawing many points.
  static Matrix4x4 worldToScreenMatrix();
  // Window pixels per canvas unit: the 1920 x 1080 reference fits the window whole.
  static float scaleFactor();
  static Vector2 CanvasToScreen(Vector2 canvasPoint);
  static Vector2 ScreenToCanvas(Vector2 screen);
};

}  // namespace engine
