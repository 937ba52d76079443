// One 1280 x 720 frame in SDL's software renderer: 200 blended 96 x 96 images (some rotated,
// some mirrored), 24 nine-sliced panels and 50 unchanged texts with an outline, drawn through
// our scene and renderer, and the same frame drawn with plain SDL calls as the floor (the
// panels cut into their nine pieces and the outlines drawn by hand).
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/backend/headless/headless_renderer.h"
#include "engine/backend/sdl/png_writer.h"
#include "engine/backend/sdl/sdl_window.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/graphics.h"
#include "engine/render/screen.h"
#include "engine/resources/sprite.h"
#include "engine/resources/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/outline.h"
#include "engine/ui/text.h"

namespace {

// Times three ways of drawing one frame layout and prints how they compare. The pixel makers and
// the index-to-position helpers are pure functions of their input, so BuildScene and
// BM_PlainSdlFrame can derive their panels and images separately without sharing objects. The
// engine benchmarks install a renderer, build the scene, time it, shut the engine down and then
// clear the renderer pointer, in that order. The mean milliseconds per frame go into globals,
// which main reads once the benchmark library has finished.
constexpr int kWidth = 1280, kHeight = 720;
constexpr int kImages = 200, kTexts = 50, kPanels = 24;
// The 48-pixel panel image less two borders of 16 leaves a middle of 16, so the nine source pieces
// are equal squares.
constexpr int kPanelPixels = 48, kPanelBorder = 16, kOutlinePixels = 2;
constexpr float kPanelW = 240, kPanelH = 120;
constexpr int kImagePixels = 96;
constexpr float kTextPixels = 24;

// Zero means "not measured", which main tests before printing. The library may call a benchmark
// function several times while it looks for a long enough run; each completed call overwrites its
// figure, so the last one stays.
double g_sceneMs = 0, g_floorMs = 0, g_windowMs = 0;

// A soft disc with an alpha edge, so every copy really blends.
SDL_Surface* MakeSprite() {
  // RGBA32 names a byte order, red first on either endianness, which is why the loop may write
  // p[0] to p[3] directly. The caller frees the surface.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kImagePixels, kImagePixels, 32, SDL_PIXELFORMAT_RGBA32);
  auto* px = static_cast<Uint8*>(s->pixels);
  for (int y = 0; y < kImagePixels; ++y) {
    for (int x = 0; x < kImagePixels; ++x) {
      // 47.5 is the middle of pixels 0 to 95. Dividing by 48 makes d reach 1 at the disc's edge
      // and about 1.4 in the corners.
      const float dx = x - 47.5f, dy = y - 47.5f;
      const float d = std::sqrt(dx * dx + dy * dy) / 48.0f;
      // Rows are stepped by pitch, as a surface may pad them beyond width times four bytes.
      Uint8* p = px + y * s->pitch + x * 4;
      p[0] = static_cast<Uint8>(40 + x * 2);
      p[1] = static_cast<Uint8>(200 - y);
      p[2] = 180;
      // Alpha falls with the square of the distance: d = 0.5 gives 255 * 0.75, stored as 191. The
      // test for d >= 1 keeps negative values out of the cast to Uint8.
      p[3] = static_cast<Uint8>(d >= 1 ? 0 : 255 * (1 - d * d));
    }
  }
  return s;
}

// A rounded panel: an opaque face inside a darker rim, transparent corners.
SDL_Surface* MakePanel() {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kPanelPixels, kPanelPixels, 32, SDL_PIXELFORMAT_RGBA32);
  auto* px = static_cast<Uint8*>(s->pixels);
  for (int y = 0; y < kPanelPixels; ++y) {
    for (int x = 0; x < kPanelPixels; ++x) {
      // Clamping to the box from 14 to 34 gives the nearest point of an inner square, so d is 0
      // inside it and grows evenly outward, which rounds the corners with radius 14. That radius
      // is less than the 16-pixel border, so the curves stay inside the corner pieces and
      // stretching the others does not bend them.
      const float cx = std::clamp(x + 0.5f, 14.0f, kPanelPixels - 14.0f),
                  cy = std::clamp(y + 0.5f, 14.0f, kPanelPixels - 14.0f);
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      Uint8* p = px + y * s->pitch + x * 4;
      // On a straight edge the pixel centres lie 13.5, 12.5, 11.5 and 10.5 from the inner square,
      // so the rim is four pixels wide.
      const bool rim = d > 10;
      p[0] = rim ? 150 : 255;
      p[1] = rim ? 110 : 246;
      p[2] = rim ? 70 : 228;
      // One pixel of soft edge: d = 13.5 gives half alpha (127), d <= 13 is opaque and d >= 14 is
      // clear.
      p[3] = static_cast<Uint8>(std::clamp((14 - d) * 255.0f, 0.0f, 255.0f));
    }
  }
  return s;
}

SDL_FPoint PanelAt(int i) {
  // Top left corner in window pixels. The remainders keep x within 40 to 999 and y within 40 to
  // 599, so a 240 x 120 panel ends inside the window.
  return {40.0f + static_cast<float>((i * 173) % (kWidth - 320)),
          40.0f + static_cast<float>((i * 97) % (kHeight - 160))};
}

// Placement of one image in SDL's terms: y grows downward and positive angles turn clockwise.
// BuildScene converts it, while the plain SDL frame uses it as it is.
struct Layout {
  float x, y;    // centre, window pixels from the top left
  double angle;  // degrees
  bool mirrored;
};

Layout ImageAt(int i) {
  // Every fifth image is turned, by 15 to 70 degrees, and every seventh is mirrored; multiples of
  // 35 are both. Centres start 40 pixels from the edge, less than half an image, so some images
  // are clipped: image 0 begins at -8.
  return {40.0f + static_cast<float>((i * 61) % (kWidth - 80)), 40.0f + static_cast<float>((i * 37) % (kHeight - 80)),
          i % 5 == 0 ? 15.0 + i % 60 : 0.0, i % 7 == 0};
}

std::string TextAt(int i) { return "第" + std::to_string(i) + "行 金币 " + std::to_string(i * 7); }

// Needs a renderer already set by the caller. Panels, images and texts are created in the order in
// which the plain SDL frame paints them.
void BuildScene() {
  SDL_Surface* sprite = MakeSprite();
  auto texture = engine::Texture::FromPng("disc", engine::EncodePng(sprite));
  SDL_FreeSurface(sprite);
  auto whole = engine::Sprite::Whole(texture);
  SDL_Surface* panelPixels = MakePanel();
  auto panelTexture = engine::Texture::FromPng("panel", engine::EncodePng(panelPixels));
  SDL_FreeSurface(panelPixels);
  auto panel = engine::Sprite::Whole(panelTexture);
  panel->SetBorder({kPanelBorder, kPanelBorder, kPanelBorder, kPanelBorder});
  auto* root = engine::GameObject::Create("ui");
  root->AddComponent<engine::Canvas>();
  // Canvas units per window pixel at 1280 x 720.
  const float k = 1920.0f / kWidth;
  for (int i = 0; i < kPanels; ++i) {
    const SDL_FPoint at = PanelAt(i);
    auto* o = engine::GameObject::Create("panel", root);
    // Window positions run from the top left with y down, anchored positions from the centre with
    // y up, in units of k = 1.5. Panel 0 at (40, 40) has its centre at (160, 100), which becomes
    // (-720, 390).
    o->transform().SetAnchoredPosition(
        {(at.x + kPanelW / 2 - kWidth / 2.0f) * k, (kHeight / 2.0f - at.y - kPanelH / 2) * k});
    o->transform().SetSizeDelta({kPanelW * k, kPanelH * k});
    auto* image = o->AddComponent<engine::Image>();
    image->SetSprite(panel);
    image->SetType(engine::Image::Type::Sliced);
    // The corners are meant to cover 16 window pixels as in drawPanel, which is 24 canvas units.
    image->SetSliceScale(k);
  }
  for (int i = 0; i < kImages; ++i) {
    const Layout l = ImageAt(i);
    auto* o = engine::GameObject::Create("img", root);
    o->transform().SetAnchoredPosition({(l.x - kWidth / 2.0f) * k, (kHeight / 2.0f - l.y) * k});
    o->transform().SetSizeDelta({kImagePixels * k, kImagePixels * k});
    // The sign flips because SDL turns clockwise for positive degrees, while the canvas has y
    // pointing up.
    o->transform().SetLocalEulerAngles({0, 0, static_cast<float>(-l.angle)});
    if (l.mirrored) o->transform().SetLocalScale({-1, 1, 1});
    auto* image = o->AddComponent<engine::Image>();
    image->SetSprite(whole);
  }
  for (int i = 0; i < kTexts; ++i) {
    auto* o = engine::GameObject::Create("txt", root);
    o->transform().SetAnchoredPosition({(-500.0f + (i % 5) * 250) * k, (320.0f - (i / 5) * 64) * k});
    o->transform().SetSizeDelta({240 * k, 40 * k});
    auto* text = o->AddComponent<engine::Text>();
    text->SetText(TextAt(i));
    text->SetFontSize(static_cast<int>(kTextPixels * k));
    auto* outline = o->AddComponent<engine::Outline>();
    outline->SetEffectColor(engine::Color(0, 0, 0, 0.8f));
    outline->SetWidth(kOutlinePixels * k);
  }
}

// Keeps its own clock, since the mean has to outlive the benchmark state for main's summary. The
// frame count is raised to at least 1 so that the division holds even if the loop never ran.
double TimeFrames(benchmark::State& state) {
  engine::Graphics::RenderFrame();  // warm the caches, as every later frame finds them
  const auto start = std::chrono::steady_clock::now();
  std::int64_t frames = 0;
  for (auto _ : state) {
    engine::Graphics::RenderFrame();
    ++frames;
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
         static_cast<double>(std::max<std::int64_t>(frames, 1));
}

void BM_SceneFrame(benchmark::State& state) {
  engine::Screen::SetSize(kWidth, kHeight);
  engine::HeadlessRenderer renderer;
  engine::Graphics::SetRenderer(&renderer);
  BuildScene();
  g_sceneMs = TimeFrames(state);
  engine::Engine::Shutdown();
  // The renderer is a local object, so the global pointer must be cleared before it goes out of
  // scope, and after the shutdown that may still use it.
  engine::Graphics::SetRenderer(nullptr);
}

// The same scene in a window with the accelerated renderer, where there is a display.
void BM_WindowFrame(benchmark::State& state) {
  // Returning here leaves g_windowMs at zero, so main leaves out the window line.
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run or on a desktop to measure the window");
    return;
  }
  engine::SdlWindow::Options options;
  options.width = kWidth;
  options.height = kHeight;
  auto window = engine::SdlWindow::Open(options);
  if (!window) {
    state.SkipWithError("no window");
    return;
  }
  engine::Graphics::SetRenderer(&window->renderer());
  BuildScene();
  g_windowMs = TimeFrames(state);
  // The figure depends on which kind of renderer the window got, so the label records it.
  state.SetLabel(window->accelerated() ? "accelerated" : "software");
  engine::Engine::Shutdown();
  engine::Graphics::SetRenderer(nullptr);
}

// All textures, texts included, are prepared before the clock starts, so the loop measures copies
// and blending alone.
void BM_PlainSdlFrame(benchmark::State& state) {
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
  SDL_Surface* sprite = MakeSprite();
  SDL_Texture* texture = SDL_CreateTextureFromSurface(r, sprite);
  SDL_FreeSurface(sprite);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  SDL_Surface* panelPixels = MakePanel();
  SDL_Texture* panel = SDL_CreateTextureFromSurface(r, panelPixels);
  SDL_FreeSurface(panelPixels);
  SDL_SetTextureBlendMode(panel, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(panel, SDL_ScaleModeLinear);
  TTF_Init();
  TTF_Font* font = TTF_OpenFont(engine::HeadlessRenderer::DefaultFontPath(), static_cast<int>(kTextPixels));
  // The outline width is a setting of the font handle, so a second handle to the same font spares
  // switching it back and forth.
  TTF_Font* wide = TTF_OpenFont(engine::HeadlessRenderer::DefaultFontPath(), static_cast<int>(kTextPixels));
  TTF_SetFontOutline(wide, kOutlinePixels);
  struct Line {
    SDL_Texture* fill;
    SDL_Texture* outline;
    SDL_FRect dst, outlineDst;
  };
  std::vector<Line> texts;
  for (int i = 0; i < kTexts; ++i) {
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, TextAt(i).c_str(), SDL_Color{255, 255, 255, 255});
    SDL_Surface* o = TTF_RenderUTF8_Blended(wide, TextAt(i).c_str(), SDL_Color{255, 255, 255, 255});
    Line line{SDL_CreateTextureFromSurface(r, s), SDL_CreateTextureFromSurface(r, o), {}, {}};
    SDL_SetTextureBlendMode(line.fill, SDL_BLENDMODE_BLEND);
    SDL_SetTextureBlendMode(line.outline, SDL_BLENDMODE_BLEND);
    // The glyphs are rendered white; multiplying by zero turns them black, and alpha 204 of 255
    // matches the scene's 0.8 outline colour.
    SDL_SetTextureColorMod(line.outline, 0, 0, 0);
    SDL_SetTextureAlphaMod(line.outline, 204);
    line.dst = {140.0f + (i % 5) * 250.0f / 1.5f, 120.0f + (i / 5) * 64 / 1.5f, static_cast<float>(s->w),
                static_cast<float>(s->h)};
    // An outlined text surface is larger by the outline width on every side, so it starts two
    // pixels further up and left to sit around the fill.
    line.outlineDst = {line.dst.x - kOutlinePixels, line.dst.y - kOutlinePixels, static_cast<float>(o->w),
                       static_cast<float>(o->h)};
    texts.push_back(line);
    SDL_FreeSurface(s);
    SDL_FreeSurface(o);
  }
  // A panel as nine copies: corners at their size, edges stretched one way, the centre both.
  auto drawPanel = [&](SDL_FPoint at) {
    // Cuts in the source at 0, 16, 32 and 48. For a panel at x = 40 the targets are 40, 56, 264
    // and 280, so the middle column stretches from 16 to 208 pixels.
    const int src[4] = {0, kPanelBorder, kPanelPixels - kPanelBorder, kPanelPixels};
    const float xs[4] = {at.x, at.x + kPanelBorder, at.x + kPanelW - kPanelBorder, at.x + kPanelW};
    const float ys[4] = {at.y, at.y + kPanelBorder, at.y + kPanelH - kPanelBorder, at.y + kPanelH};
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i < 3; ++i) {
        const SDL_Rect from{src[i], src[j], src[i + 1] - src[i], src[j + 1] - src[j]};
        const SDL_FRect to{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
        SDL_RenderCopyF(r, panel, &from, &to);
      }
    }
  };
  auto draw = [&] {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (int i = 0; i < kPanels; ++i) drawPanel(PanelAt(i));
    for (int i = 0; i < kImages; ++i) {
      const Layout l = ImageAt(i);
      const SDL_FRect dst{l.x - kImagePixels / 2.0f, l.y - kImagePixels / 2.0f, kImagePixels, kImagePixels};
      // Unturned, unmirrored images take the cheaper copy. The other call gets a null centre,
      // which turns the image about the middle of dst, the point ImageAt gives.
      if (l.angle == 0 && !l.mirrored) {
        SDL_RenderCopyF(r, texture, nullptr, &dst);
      } else {
        SDL_RenderCopyExF(r, texture, nullptr, &dst, l.angle, nullptr,
                          l.mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
      }
    }
    for (auto& line : texts) {
      // The outline goes first, since the fill has to cover its inner part.
      SDL_RenderCopyF(r, line.outline, nullptr, &line.outlineDst);
      SDL_RenderCopyF(r, line.fill, nullptr, &line.dst);
    }
    // SDL may queue copies until the frame is presented, so this call keeps their cost inside the
    // measured frame.
    SDL_RenderPresent(r);
  };
  draw();
  const auto start = std::chrono::steady_clock::now();
  std::int64_t frames = 0;
  for (auto _ : state) {
    draw();
    ++frames;
  }
  g_floorMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
              static_cast<double>(frames);
  // Textures go before their renderer, and the renderer before the surface it draws into.
  for (auto& line : texts) {
    SDL_DestroyTexture(line.fill);
    SDL_DestroyTexture(line.outline);
  }
  TTF_CloseFont(wide);
  TTF_CloseFont(font);
  SDL_DestroyTexture(panel);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(target);
}

BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainSdlFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  SDL_SetMainReady();
  SDL_Init(0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The ratio needs both figures, and a benchmark filter may have left one out. For example 5 ms
  // against 4 ms prints 1.25, just within the goal.
  if (g_sceneMs > 0 && g_floorMs > 0) {
    std::printf("render: scene %.2f ms/frame, plain SDL %.2f ms/frame, ratio %.2f (goal <= 1.25)\n", g_sceneMs,
                g_floorMs, g_sceneMs / g_floorMs);
  }
  if (g_windowMs > 0) std::printf("render: window %.2f ms/frame\n", g_windowMs);
  SDL_Quit();
  return 0;
}
