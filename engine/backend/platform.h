#pragma once

#include "engine/backend/sdl/sdl_window.h"

namespace engine {

class Renderer;

struct PlatformOptions {
  bool headless = false;  // never open a window, need no display
  SdlWindow::Options window;
};

// Brings up drawing, input and sound for a run: a window when there is a display and one was
// not refused, else the headless renderer. Installs the renderer and the input poller.
class Platform {
 public:
  // True when a window opened; false for headless (asked for, or the fallback).
  static bool Start(const PlatformOptions& options);
  static void Stop();
  static bool windowed();
  static Renderer* renderer();
};

}  // namespace engine
