/*
 * Opens one font at size 64 and stores advances and line height as fractions of that size, which
 * each call multiplies by the size asked for; with no font open, both figures come from the
 * fallback.
 */
#include "engine/backend/sdl/ttf_font_metrics.h"

#include <SDL2/SDL_ttf.h>

#include "engine/core/log.h"

namespace engine {

TtfFontMetrics::TtfFontMetrics(const std::string& fontPath) {
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    Log::Error("font: SDL_ttf failed to start: {}", TTF_GetError());
    return;
  }
  font_ = TTF_OpenFont(fontPath.c_str(), kReferenceSize);
  if (!font_) {
    Log::Error("font: cannot open {} ({}); texts are drawn as boxes", fontPath, TTF_GetError());
    return;
  }
  lineSkip_ = static_cast<float>(TTF_FontLineSkip(font_)) / kReferenceSize;
}

TtfFontMetrics::~TtfFontMetrics() {
  if (font_) TTF_CloseFont(font_);
}

float TtfFontMetrics::Advance(char32_t codepoint, float fontSize) const {
  if (!font_) return fallback_.Advance(codepoint, fontSize);
  // Advance is const but fills the cache, so the lock covers the lookup and the calls on the
  // shared font. An advance of 32 is kept as 0.5, giving 10 at size 20.
  std::lock_guard lock(mutex_);
  auto it = advances_.find(codepoint);
  if (it == advances_.end()) {
    int advance = 0;
    // Kept, and cached too, when the font lacks the codepoint or cannot measure it.
    float em = fallback_.Advance(codepoint, 1.0f);
    if (TTF_GlyphIsProvided32(font_, static_cast<Uint32>(codepoint)) &&
        TTF_GlyphMetrics32(font_, static_cast<Uint32>(codepoint), nullptr, nullptr, nullptr, nullptr, &advance) == 0) {
      em = static_cast<float>(advance) / kReferenceSize;
    }
    it = advances_.emplace(codepoint, em).first;
  }
  return it->second * fontSize;
}

float TtfFontMetrics::LineHeight(float fontSize) const {
  return font_ ? lineSkip_ * fontSize : fallback_.LineHeight(fontSize);
}

}  // namespace engine
