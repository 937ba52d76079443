#include "engine/render/graphics.h"

#include "engine/core/engine.h"
#include "engine/core/reset_registry.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout_rebuilder.h"

namespace engine {
namespace {

struct State {
  Renderer* renderer = nullptr;
  DrawList frame;
  Color clear = Color::black();
  Engine::HookId hook = 0;
  std::vector<std::pair<int, Graphics::WorldDrawer>> drawers;
  int nextDrawer = 1;
};

State& S() {
  static State s;
  return s;
}

// The renderer of the last engine must not be reached by the next one. World drawers stay: the
// subsystems that add them do so once per process.
const ResetOnShutdown resetGraphics{"engine.Graphics", [] {
                                      auto& s = S();
                                      s.renderer = nullptr;
                                      s.frame.Clear();
                                      s.clear = Color::black();
                                    }};

}  // namespace

void Graphics::SetRenderer(Renderer* renderer) { S().renderer = renderer; }
Renderer* Graphics::renderer() { return S().renderer; }

const FontMetrics& Graphics::fontMetrics() {
  static const FallbackFontMetrics fallback;
  return S().renderer ? S().renderer->fontMetrics() : fallback;
}

const DrawList& Graphics::lastFrame() { return S().frame; }
Color Graphics::clearColor() { return S().clear; }
void Graphics::SetClearColor(Color color) { S().clear = color; }

void Graphics::RenderFrame() {
  auto& s = S();
  s.frame.Clear();
  s.frame.clearColor = s.clear;
  s.frame.width = Screen::width();
  s.frame.height = Screen::height();
  LayoutRebuilder::RebuildAll();
  const auto drawers = s.drawers;  // a drawer may remove itself
  for (auto& [id, draw] : drawers) draw(s.frame, true);
  for (Canvas* canvas : Canvas::All()) canvas->Populate(s.frame);
  for (auto& [id, draw] : drawers) draw(s.frame, false);
  if (s.renderer) s.renderer->Render(s.frame);
}

int Graphics::AddWorldDrawer(WorldDrawer drawer) {
  const int id = S().nextDrawer++;
  S().drawers.emplace_back(id, std::move(drawer));
  return id;
}

void Graphics::RemoveWorldDrawer(int id) {
  std::erase_if(S().drawers, [id](auto& d) { return d.first == id; });
}

void Graphics::Install() {
  // Engine::Shutdown drops every hook, so install afresh each time.
  auto& s = S();
  Engine::RemoveHook(s.hook);
  s.hook = Engine::AddHook(FramePhase::Render, [] { RenderFrame(); });
}

}  // namespace engine
