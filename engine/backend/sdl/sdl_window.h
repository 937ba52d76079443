#pragma once

#include <memory>
#include <string>

#include "engine/backend/sdl/sdl_renderer.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

// A resizable window with its renderer: accelerated where the machine has it, SDL's software
// renderer otherwise. Mouse, touch and keyboard become engine input; on a resize the screen
// size follows the window and the canvas grows to its shape; closing the window quits.
class SdlWindow {
 public:
  struct Options {
    int width = 1280;
    int height = 720;
    std::string title = "Pawarena";
    std::string fontPath = SdlRenderer::DefaultFontPath();
    bool software = false;  // skip the accelerated renderer
  };

  // Null, with the reason in the log, when there is no display or no renderer.
  static std::unique_ptr<SdlWindow> Open(const Options& options);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  Renderer& renderer() { return *drawer_; }
  bool accelerated() const { return accelerated_; }
  SDL_Window* window() const { return window_; }

  // Reads every pending SDL event into the engine's input (the input poller calls it).
  void PumpEvents();
  void Handle(const SDL_Event& event);

 private:
  SdlWindow() = default;
  void UpdateScreenSize();
  Vector2 ToScreen(float x, float y) const;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlRenderer> drawer_;
  bool accelerated_ = false;
  float pixelsPerPoint_ = 1;  // high-DPI windows have more pixels than points
  int height_ = 0;
};

}  // namespace engine
