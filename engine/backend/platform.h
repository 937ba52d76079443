#pragma once

#include "engine/backend/sdl/sdl_window.h"

namespace engine {

class Renderer;

struct PlatformOptions {
  bool headless = false;  // never open a window, need no display; sound stays silent
  bool sound = true;      // false: the silent audio device even in a window
  SdlWindow::Options window;
};

// Brings up drawing, input and sound for a run: a window when there is a display and one was
// not refused, else the headless renderer; SDL_mixer when a sound device opens, else the
// silent device. Installs the renderer, the input poller and the audio device.
class Platform {
 public:
  // True when a window opened; false for headless (asked for, or the fallback).
  static bool Start(const PlatformOptions& options);
  static void Stop();
  static bool windowed();
  static Renderer* renderer();
};

}  // namespace engine
