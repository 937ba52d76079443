#pragma once

#include "engine/backend/sdl/sdl_window.h"

namespace engine {

class Renderer;

struct PlatformOptions {
  bool headless = false;  // never open a window, need no display; sound stays silent
  bool sound = true;      // false: the silent audio device even in a window
  SdlWindow::Options window;
  // Given a size (both above 0), the window opens at it and the headless screen has it too
  // (headless is 1920 x 1080 otherwise).
  int width = 0;
  int height = 0;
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
