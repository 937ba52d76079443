/*
 * Draws frames into a surface in memory through SDL's software renderer. Surface, SDL renderer and
 * drawer form a chain that is rebuilt together when the frame's size changes. Render draws at once
 * or, on demand, only stores the frame; surface and CapturePng draw the stored one before they
 * read.
 */
#include "engine/backend/headless/headless_renderer.h"

#include <SDL2/SDL.h>

#include "engine/backend/sdl/sdl_renderer.h"
#include "engine/backend/sdl/ttf_font_metrics.h"
#include "engine/core/log.h"
#include "engine/render/draw_list.h"

namespace engine {

const char* HeadlessRenderer::DefaultFontPath() { return SdlRenderer::DefaultFontPath(); }

HeadlessRenderer::HeadlessRenderer(const std::string& fontPath)
    : fontPath_(fontPath), metrics_(std::make_unique<TtfFontMetrics>(fontPath)) {}

HeadlessRenderer::~HeadlessRenderer() {
  // Released from user to used: the drawer holds the SDL renderer, which draws into the surface.
  drawer_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

bool HeadlessRenderer::Resize(int width, int height) {
  if (surface_ && surface_->w == width && surface_->h == height) return true;
  drawer_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
  // Left null if the surface cannot be made, so the check below catches either failure.
  renderer_ = nullptr;
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) {
    Log::Error("render: no software renderer for {}x{}: {}", width, height, SDL_GetError());
    return false;
  }
  drawer_ = std::make_unique<SdlRenderer>(renderer_, true, fontPath_);
  return true;
}

void HeadlessRenderer::Render(const DrawList& frame) {
  if (!onDemand_) {
    Draw(frame);
    return;
  }
  pending_ = frame;
  pendingFrame_ = true;
}

void HeadlessRenderer::Draw(const DrawList& frame) {
  if (frame.width <= 0 || frame.height <= 0 || !Resize(frame.width, frame.height)) return;
  drawer_->Render(frame);
}

void HeadlessRenderer::DrawPending() {
  if (!pendingFrame_) return;
  // Cleared first, so a stored frame is tried once even if its drawing gives up.
  pendingFrame_ = false;
  Draw(pending_);
}

SDL_Surface* HeadlessRenderer::surface() {
  DrawPending();
  return surface_;
}

std::vector<std::uint8_t> HeadlessRenderer::CapturePng(const PixelRect& rect) {
  DrawPending();
  return drawer_ ? drawer_->CapturePng(rect) : std::vector<std::uint8_t>{};
}

const FontMetrics& HeadlessRenderer::fontMetrics() const { return *metrics_; }

}  // namespace engine
