#pragma once

#include <string>

#include "tools/artgen/canvas.h"

typedef struct _TTF_Font TTF_Font;

namespace artgen {

// Colour emoji and Chinese text as images. A font that cannot be opened gives a warning
// once and a plain box in place of every glyph, so the build still yields every sprite.
class Glyphs {
 public:
  Glyphs(const std::string& emojiFont, const std::string& textFont);
  ~Glyphs();
  Glyphs(const Glyphs&) = delete;
  Glyphs& operator=(const Glyphs&) = delete;

  Canvas Emoji(const std::string& utf8) const;
  // Text at a pixel size, one line, with an optional outline of `outline` pixels.
  Canvas Text(const std::string& utf8, int size, Rgba color, int outline = 0, Rgba outlineColor = {}) const;

  bool hasEmojiFont() const { return emoji_ != nullptr; }
  bool hasTextFont() const { return !textPath_.empty(); }

 private:
  static Canvas FallbackBox(int size);

  TTF_Font* emoji_ = nullptr;
  std::string textPath_;
};

}  // namespace artgen
