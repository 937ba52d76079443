#pragma once

namespace engine {

// Glyph measures for text layout, in the units of the font size (a glyph of size 40 in canvas
// units advances by Advance(c, 40) canvas units). The renderer supplies the real font's
// figures; without one, FallbackFontMetrics keeps layout stable in headless runs.
class FontMetrics {
 public:
  virtual ~FontMetrics() = default;
  virtual float Advance(char32_t codepoint, float fontSize) const = 0;
  virtual float LineHeight(float fontSize) const = 0;
};

// Wide (CJK, emoji, full-width) glyphs are one em, others half an em; lines 1.2 em.
class FallbackFontMetrics : public FontMetrics {
 public:
  float Advance(char32_t codepoint, float fontSize) const override;
  float LineHeight(float fontSize) const override { return fontSize * 1.2f; }
  static bool IsWide(char32_t codepoint);
};

}  // namespace engine
