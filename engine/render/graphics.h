#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/renderer.h"

namespace engine {

// The engine's side of drawing: which renderer is in use (none in headless tests), the frame
// that was last drawn, and the font metrics for layout. The Render phase of the frame loop
// gathers every canvas into one DrawList and hands it to the renderer.
class Graphics {
 public:
  // Not owned; null for no renderer. The backend installs itself at start-up.
  static void SetRenderer(Renderer* renderer);
  static Renderer* renderer();

  static const FontMetrics& fontMetrics();
  // The frame drawn last (what a capture at the end of the frame sees).
  static const DrawList& lastFrame();
  static Color clearColor();
  static void SetClearColor(Color color);

  // Things outside the canvases (particle effects) add their draw commands here. Each drawer
  // is called twice a frame: first with `behindCanvas` true (for what lies farther than the
  // canvas plane, world z > 100), then, after every canvas, with false (z <= 100: effects at
  // z = 95 show above the UI).
  using WorldDrawer = std::function<void(DrawList& list, bool behindCanvas)>;
  static int AddWorldDrawer(WorldDrawer drawer);
  static void RemoveWorldDrawer(int id);

  // Gathers and draws one frame; the frame loop calls it in its Render phase.
  static void RenderFrame();
  // Installs RenderFrame as the Render hook (once, however often it is called).
  static void Install();
};

}  // namespace engine
