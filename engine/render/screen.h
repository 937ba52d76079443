#pragma once

#include "engine/math/vector2.h"

namespace engine {

// The window's size in pixels (headless: 1920 x 1080 unless set). The backend keeps it up to
// date; the canvas and the UI camera read it.
class Screen {
 public:
  static int width();
  static int height();
  static void SetSize(int width, int height);
};

}  // namespace engine
