#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backend/sdl/ttf_font_metrics.h"
#include "engine/render/renderer.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace engine {

// Draws the engine's frames with an SDL renderer: a window's accelerated one or the software
// renderer over a surface in memory. Images become one copy each (rotated and mirrored by
// SDL), texts are drawn from textures that stay cached while their line is drawn.
class SdlRenderer : public Renderer {
 public:
  // `renderer` is not owned and must outlive this object. `readsBack` says that the target
  // keeps its pixels after presenting (a surface); otherwise a capture draws the last frame
  // again into an off-screen texture.
  SdlRenderer(SDL_Renderer* renderer, bool readsBack, const std::string& fontPath);
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  void Render(const DrawList& frame) override;
  std::vector<std::uint8_t> CapturePng(const PixelRect& rect) override;
  const FontMetrics& fontMetrics() const override { return metrics_; }

  // Drops every cached texture (after the SDL renderer was replaced, for instance).
  void ClearCaches();
  std::size_t cachedTextCount() const { return texts_.size(); }

  static const char* DefaultFontPath();

 private:
  struct CachedTexture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    std::int64_t lastUsed = 0;
  };

  void Draw(const DrawList& frame, bool present);
  void DrawQuadCommand(const struct DrawQuad& quad, int height);
  void DrawTextCommand(const struct DrawTextLine& line, int height);
  void DrawMissingGlyphs(const struct DrawTextLine& line, int height);
  void SetClip(bool clipped, const struct Rect& clip, int height);
  SDL_Texture* TextureFor(const class Texture& texture);
  // `outline` > 0: the glyphs widened by that many pixels (the picture grows by it on each side).
  const CachedTexture* TextFor(const std::string& text, int pixelSize, int outline = 0);
  TTF_Font* FontAt(int pixelSize, int outline = 0);
  void CopyLine(const CachedTexture& text, const struct DrawTextLine& line, float shift, int height);
  void Evict();

  SDL_Renderer* renderer_;
  bool readsBack_;
  std::string fontPath_;
  TtfFontMetrics metrics_;
  std::int64_t frame_ = 0;
  std::unordered_map<std::uint64_t, CachedTexture> textures_;
  std::unordered_map<std::string, CachedTexture> texts_;
  std::unordered_map<int, TTF_Font*> fonts_;  // by pixel size * 64 + outline
  std::unique_ptr<DrawList> last_;            // for captures of a target that forgets its pixels
};

}  // namespace engine
