/*
 * Opens a window with an SDL renderer and turns SDL's events into engine input. Open builds the
 * parts in order, falling back to software rendering, and returns null if no usable window
 * results. PumpEvents drains the queue into Handle, which converts positions to bottom-up screen
 * pixels and passes them to Input. That conversion relies on the scale and height stored by
 * UpdateScreenSize, so it runs once in Open and again after each size change.
 */
#include "engine/backend/sdl/sdl_window.h"

#include <SDL2/SDL.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"

namespace engine {
namespace {

// Buttons other than right and middle, including side buttons, count as Left.
InputButton ButtonOf(Uint8 sdl) {
  switch (sdl) {
    case SDL_BUTTON_RIGHT:
      return InputButton::Right;
    case SDL_BUTTON_MIDDLE:
      return InputButton::Middle;
    default:
      return InputButton::Left;
  }
}

// Editing and navigation keys only. Characters give None here and arrive through SDL_TEXTINPUT
// instead, so a letter is not reported twice.
KeyCode KeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_DELETE:
      return KeyCode::Delete;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyCode::Return;
    case SDLK_ESCAPE:
      return KeyCode::Escape;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_LEFT:
      return KeyCode::Left;
    case SDLK_RIGHT:
      return KeyCode::Right;
    case SDLK_HOME:
      return KeyCode::Home;
    case SDLK_END:
      return KeyCode::End;
    default:
      return KeyCode::None;
  }
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(const Options& options) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log::Warning("window: no display ({}); drawing headless", SDL_GetError());
    return nullptr;
  }
  // From here on an early return destroys w, and its destructor releases what exists so far. The
  // return above comes before that, so a failed init is not matched by a quit.
  std::unique_ptr<SdlWindow> w(new SdlWindow());
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w->window_) {
    Log::Warning("window: cannot open a window ({}); drawing headless", SDL_GetError());
    return nullptr;
  }
  if (!options.software) {
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    w->accelerated_ = w->renderer_ != nullptr;
    if (!w->renderer_) Log::Warning("window: no accelerated renderer ({}); using the software one", SDL_GetError());
  }
  if (!w->renderer_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
  if (!w->renderer_) {
    Log::Warning("window: no renderer at all ({}); drawing headless", SDL_GetError());
    return nullptr;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(w->renderer_, &info) == 0) Log::Info("window: {} renderer", info.name);
  // False because a window's pixels cannot be relied on after presenting; captures redraw the last
  // frame.
  w->drawer_ = std::make_unique<SdlRenderer>(w->renderer_, false, options.fontPath);
  SDL_StartTextInput();
  w->UpdateScreenSize();
  return w;
}

SdlWindow::~SdlWindow() {
  // The drawer's textures belong to the renderer, so it goes first; the renderer goes before its
  // window, and the video subsystem last.
  drawer_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::UpdateScreenSize() {
  int pw = 0, ph = 0, ww = 0, wh = 0;
  SDL_GetRendererOutputSize(renderer_, &pw, &ph);
  SDL_GetWindowSize(window_, &ww, &wh);
  // A window 1280 points wide with 2560 pixels gives 2. A width of 0 gives 1 instead of a division
  // by zero.
  pixelsPerPoint_ = ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f;
  height_ = ph;
  Screen::SetSize(pw, ph);
}

// With 2 pixels per point and height 1440, the mouse at (100, 50) becomes (200, 1340).
Vector2 SdlWindow::ToScreen(float x, float y) const {
  return {x * pixelsPerPoint_, static_cast<float>(height_) - y * pixelsPerPoint_};
}

void SdlWindow::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) Handle(event);
}

void SdlWindow::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      Engine::Quit();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateScreenSize();
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
        InputEvent leave;
        leave.kind = InputEvent::Kind::PointerLeave;
        Input::Push(std::move(leave));
      }
      break;
    // A finger also arrives as a synthetic mouse event; the finger's own event is kept.
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID)
        Input::PointerMove(ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID) {
        const Vector2 p = ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        if (e.type == SDL_MOUSEBUTTONDOWN) {
          Input::PointerDown(p, ButtonOf(e.button.button));
        } else {
          Input::PointerUp(p, ButtonOf(e.button.button));
        }
      }
      break;
    case SDL_MOUSEWHEEL: {
      int x = 0, y = 0;
      // The pointer's place is taken from SDL's mouse state, in the window points that ToScreen
      // expects.
      SDL_GetMouseState(&x, &y);
      Input::Scroll(ToScreen(static_cast<float>(x), static_cast<float>(y)), {e.wheel.preciseX, e.wheel.preciseY});
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    // Screen already holds pixels, so ToScreen and its scale are not used. A touch a quarter of
    // the way down, y 0.25, lands at 0.75 of the height.
    case SDL_FINGERMOTION: {
      // Finger positions are 0..1 of the window.
      const Vector2 p{e.tfinger.x * static_cast<float>(Screen::width()),
                      (1.0f - e.tfinger.y) * static_cast<float>(Screen::height())};
      if (e.type == SDL_FINGERDOWN) {
        Input::PointerDown(p, InputButton::Left, true);
      } else if (e.type == SDL_FINGERUP) {
        Input::PointerUp(p, InputButton::Left, true);
      } else {
        Input::PointerMove(p);
      }
      break;
    }
    case SDL_TEXTINPUT:
      Input::TypeText(e.text.text);
      break;
    case SDL_KEYDOWN:
      // Repeats from a held key are passed on too, so holding Backspace presses it again and
      // again.
      if (const KeyCode key = KeyOf(e.key.keysym.sym); key != KeyCode::None) Input::PressKey(key);
      break;
    default:
      break;
  }
}

}  // namespace engine
