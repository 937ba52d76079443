/*
 * Chooses and owns the objects behind drawing, input and sound for a run. Start builds them and
 * installs them in Graphics, Input and Audio, which then refer to objects held here; Stop
 * therefore uninstalls first, destroys second and shuts SDL down last. One static state holds it
 * all, so there is one platform per process.
 */
#include "engine/backend/platform.h"

#include <SDL2/SDL.h>

#include <memory>

#include "engine/audio/audio.h"
#include "engine/backend/device_audio_backend.h"
#include "engine/backend/headless/headless_renderer.h"
#include "engine/backend/sdl/mixer_audio_device.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/graphics.h"
#include "engine/render/screen.h"

namespace engine {
namespace {

struct State {
  std::unique_ptr<SdlWindow> window;
  std::unique_ptr<HeadlessRenderer> headless;
  std::unique_ptr<MixerAudioDevice> mixer;
  bool sdl = false;
};

State& S() {
  static State s;
  return s;
}

}  // namespace

bool Platform::Start(const PlatformOptions& options) {
  // Starting again replaces the earlier setup completely, so two renderers are never held at once.
  Stop();
  auto& s = S();
  SDL_SetMainReady();
  s.sdl = SDL_Init(0) == 0;
  if (!options.headless && options.sound) s.mixer = MixerAudioDevice::Open();
  // The backend refers to the mixer without owning it, so Stop removes the backend before it
  // resets the mixer.
  if (s.mixer) Audio::SetBackend(std::make_unique<DeviceAudioBackend>(*s.mixer));
  const bool sized = options.width > 0 && options.height > 0;
  if (!options.headless) {
    SdlWindow::Options window = options.window;
    if (sized) {
      window.width = options.width;
      window.height = options.height;
    }
    s.window = SdlWindow::Open(window);
  }
  if (s.window) {
    SdlWindow* window = s.window.get();
    Graphics::SetRenderer(&window->renderer());
    Input::SetPoller([window] { window->PumpEvents(); });
    return true;
  }
  // Reached when headless was asked for or no window opened; a mixer opened above stays in use.
  if (sized) Screen::SetSize(options.width, options.height);
  s.headless = std::make_unique<HeadlessRenderer>(options.window.fontPath);
  s.headless->SetDrawOnDemand(true);
  Graphics::SetRenderer(s.headless.get());
  Input::SetPoller(nullptr);
  return false;
}

void Platform::Stop() {
  auto& s = S();
  // Makes a second Stop, or one before Start, do nothing.
  if (!s.window && !s.headless && !s.sdl) return;
  Graphics::SetRenderer(nullptr);
  Input::SetPoller(nullptr);
  if (s.mixer) Audio::SetBackend(nullptr);
  s.mixer.reset();
  s.window.reset();
  s.headless.reset();
  if (s.sdl) SDL_Quit();
  s.sdl = false;
}

bool Platform::windowed() { return S().window != nullptr; }

Renderer* Platform::renderer() {
  auto& s = S();
  if (s.window) return &s.window->renderer();
  return s.headless.get();
}

}  // namespace engine
