/*
 * Renders emoji and single lines of text to canvases through SDL_ttf. The constructor settles what
 * is usable: emoji_ stays open for the object's lifetime, while only the path of the text font is
 * kept, because Text opens it at the requested size on each call. A null emoji_ or an empty
 * textPath_ sends the matching method to FallbackBox.
 */
#include "tools/artgen/glyphs.h"

#include <SDL2/SDL_ttf.h>

#include <cstdio>

namespace artgen {

Glyphs::Glyphs(const std::string& emojiFont, const std::string& textFont) {
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    std::fprintf(stderr, "artgen: warning: SDL_ttf failed to start: %s\n", TTF_GetError());
    return;
  }
  // The colour emoji font only has bitmaps at 109 px; asking for that size picks them.
  emoji_ = TTF_OpenFont(emojiFont.c_str(), 109);
  if (!emoji_) {
    std::fprintf(stderr, "artgen: warning: no emoji font %s (%s); drawing boxes instead\n", emojiFont.c_str(),
                 TTF_GetError());
  }
  if (TTF_Font* probe = TTF_OpenFont(textFont.c_str(), 16)) {
    TTF_CloseFont(probe);
    textPath_ = textFont;
  } else {
    std::fprintf(stderr, "artgen: warning: no text font %s (%s); drawing boxes instead\n", textFont.c_str(),
                 TTF_GetError());
  }
}

Glyphs::~Glyphs() {
  if (emoji_) TTF_CloseFont(emoji_);
}

Canvas Glyphs::FallbackBox(int size) {
  Canvas box(size, size);
  // The border is a sixteenth of the size but at least 2 pixels. At 128 it is 8: a grey square of
  // 112 with a light one of 96 inside it.
  const double t = std::max(2.0, size / 16.0);
  box.Fill(RoundRect(t, t, size - 2 * t, size - 2 * t, size / 8.0), Rgba{90, 90, 90, 255}, 0, 0, size, size);
  box.Fill(RoundRect(2 * t, 2 * t, size - 4 * t, size - 4 * t, size / 10.0), Rgba{235, 235, 235, 255}, 0, 0, size,
           size);
  return box;
}

Canvas Glyphs::Emoji(const std::string& utf8) const {
  if (!emoji_) return FallbackBox(128);
  SDL_Surface* s = TTF_RenderUTF8_Blended(emoji_, utf8.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) {
    std::fprintf(stderr, "artgen: warning: emoji %s not drawn: %s\n", utf8.c_str(), TTF_GetError());
    return FallbackBox(128);
  }
  Canvas out = Canvas::FromSurface(s);
  SDL_FreeSurface(s);
  return out;
}

Canvas Glyphs::Text(const std::string& utf8, int size, Rgba color, int outline, Rgba outlineColor) const {
  if (textPath_.empty()) return FallbackBox(size);
  TTF_Font* font = TTF_OpenFont(textPath_.c_str(), size);
  if (!font) return FallbackBox(size);
  const SDL_Color fg{color.r, color.g, color.b, color.a};
  // Rendered before the outline is set, because TTF_SetFontOutline changes the font for later
  // renders.
  SDL_Surface* body = TTF_RenderUTF8_Blended(font, utf8.c_str(), fg);
  Canvas out;
  if (body && outline > 0) {
    TTF_SetFontOutline(font, outline);
    SDL_Surface* edge = TTF_RenderUTF8_Blended(
        font, utf8.c_str(), SDL_Color{outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a});
    if (edge) {
      out = Canvas::FromSurface(edge);
      const Canvas inner = Canvas::FromSurface(body);
      // The outlined rendering extends beyond the plain one by the outline width, so the body is
      // shifted by that much to sit centred over its edge.
      out.Draw(inner, outline, outline, inner.width(), inner.height());
      SDL_FreeSurface(edge);
    }
  }
  // Covers both text without an outline and an outline that failed to render.
  if (out.empty() && body) out = Canvas::FromSurface(body);
  if (body) SDL_FreeSurface(body);
  TTF_CloseFont(font);
  return out.empty() ? FallbackBox(size) : out;
}

}  // namespace artgen
