#pragma once

#include <string>

#include "tools/artgen/atlas_builder.h"
#include "tools/artgen/canvas.h"
#include "tools/artgen/glyphs.h"

namespace artgen {

// The drawings themselves: flat shapes, soft gradients, glyphs on cards.
class SpritePainter {
 public:
  explicit SpritePainter(const Glyphs& glyphs) : glyphs_(glyphs) {}

  // A glyph on a rounded card; `tint` sets the card's colour.
  Canvas EmojiCard(const std::string& emoji, int size, Rgba tint, double cornerRadius) const;
  // A glyph alone on a transparent square (hats sit on top of pet pictures).
  Canvas EmojiOnly(const std::string& emoji, int size) const;
  // A round badge with a white rim and a number (tier icons).
  Canvas NumberBadge(int number, Rgba fill, int size) const;
  // A gold star with a number (level icons).
  Canvas StarBadge(int number, int size) const;
  // A rounded button of the given colour with an optional label; nine-slice when stretched.
  Canvas Button(int w, int h, Rgba fill, const std::string& label, const std::string& emoji = {}) const;
  Canvas Panel(int w, int h, Rgba fill, Rgba rim, double radius) const;
  Canvas Frame(int w, int h, Rgba rim, double thickness, double radius) const;
  Canvas Bar(int w, int h, Rgba fill) const;
  Canvas Disc(int size, Rgba fill) const;
  Canvas Banner(const std::string& label, Rgba fill, int w, int h) const;
  // A soft round glow: bright centre fading to nothing (effect particles).
  Canvas Glow(int size, Rgba centre, Rgba edge, double hardness) const;
  Canvas Sparkle(int size, Rgba colour) const;
  // A landscape picture; `theme` picks the scene, the size is the picture's.
  Canvas Background(int theme, int w, int h) const;

 private:
  const Glyphs& glyphs_;
};

// A gentle colour per position, for cards of ids without a tier.
Rgba PastelAt(std::size_t index);
Rgba TierColour(int tier);

}  // namespace artgen
