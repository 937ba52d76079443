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
  // The game's name on a plate: a rounded gradient board with a rim, a paw and a ribbon glint.
  Canvas Logo(const std::string& name, int w, int h) const;
  // The same button held down: the face sunk onto its lip, a shade darker.
  Canvas ButtonPressed(int w, int h, Rgba fill) const;
  // A round icon button (no label), up or held down.
  Canvas RoundButton(int size, Rgba fill, bool pressed) const;
  // A recessed field (text inputs, counters): darker than its panel, shadowed along the top.
  Canvas Inset(int w, int h, Rgba fill, double radius) const;
  // A number badge without a number: a circle, or a shield, with a white rim and a gloss.
  Canvas BadgeCircle(int size, Rgba fill) const;
  Canvas BadgeShield(int size, Rgba fill) const;
  // Frost over a frozen card: translucent ice with streaks and a bright rim.
  Canvas Ice(int w, int h, double radius) const;
  // A soft halo around a rounded rectangle (selection); the inside stays clear.
  Canvas GlowFrame(int w, int h, Rgba colour, double radius, double spread) const;
  // A blurred rounded rectangle to lift a card or panel off its ground.
  Canvas SoftShadow(int w, int h, double radius, double blur) const;
  // Transparent in the middle, darker towards the edges (depth over any ground).
  Canvas Vignette(int size, double strength) const;
  // A square pattern that tiles seamlessly; `kind` picks the motif (see the source).
  Canvas Pattern(const std::string& kind, int size) const;
  // A landscape picture; `theme` picks the scene, the size is the picture's.
  Canvas Background(int theme, int w, int h) const;

 private:
  const Glyphs& glyphs_;
};

// A gentle colour per position, for cards of ids without a tier.
Rgba PastelAt(std::size_t index);
Rgba TierColour(int tier);

}  // namespace artgen
