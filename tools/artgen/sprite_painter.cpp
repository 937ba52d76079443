/*
 * Paints the user interface and scenery sprites: cards, badges, buttons, panels, glows,
 * backgrounds and tiling patterns. A method creates a transparent Canvas, stacks layers on it from
 * back to front and returns it; the usual order is shadow, rim, face, gloss, then emoji or text
 * from glyphs_. Layers are composited over what is already there, so changing their order changes
 * the picture. Coordinates are pixels with y growing downwards, and the small insets between
 * layers are what leaves rims and shadows visible.
 */
#include "tools/artgen/sprite_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace artgen {
namespace {

constexpr Rgba kWhite{255, 255, 255, 255};

// Both helpers mix towards black or white by the share t and keep the alpha of c. Darker of (200,
// 100, 50) at 0.5 is (100, 50, 25).
Rgba Darker(Rgba c, double t) { return Mix(c, Rgba{0, 0, 0, c.a}, t); }
Rgba Lighter(Rgba c, double t) { return Mix(c, Rgba{255, 255, 255, c.a}, t); }

// Above y0 the colour stays top and below y1 it stays bottom. The two heights must differ, as
// their difference is the divisor.
Paint VerticalGradient(Rgba top, Rgba bottom, double y0, double y1) {
  return [=](double, double y) { return Mix(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.0, 1.0)); };
}

// The area below a wavy horizon; the distance is vertical, which is close enough for gentle hills.
Shape Hills(double base, double amplitude, double wavelength, double phase) {
  return [=](double x, double y) {
    const double horizon = base - amplitude * std::sin(2 * std::numbers::pi * x / wavelength + phase);
    // Negative below the horizon because y grows downwards. With base 100 and amplitude 10 the
    // crests reach y = 90 and the troughs y = 110.
    return horizon - y;
  };
}

// Alternates outer and inner vertices. The quarter turn taken off puts the first tip at the top;
// five points give ten vertices 36 degrees apart, and turn rotates them all clockwise on screen.
std::vector<Point> StarPoints(double cx, double cy, double outer, double inner, int points, double turn) {
  std::vector<Point> out;
  for (int i = 0; i < points * 2; ++i) {
    const double r = (i % 2 == 0) ? outer : inner;
    const double a = turn + i * std::numbers::pi / points - std::numbers::pi / 2;
    out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return out;
}

}  // namespace

Rgba PastelAt(std::size_t index) {
  static constexpr std::array<Rgba, 8> kPastels{{{255, 214, 214, 255},
                                                 {255, 234, 196, 255},
                                                 {255, 249, 196, 255},
                                                 {214, 245, 214, 255},
                                                 {200, 236, 250, 255},
                                                 {216, 222, 255, 255},
                                                 {236, 214, 255, 255},
                                                 {255, 214, 240, 255}}};
  // The palette repeats, so index 8 gives the first colour again.
  return kPastels[index % kPastels.size()];
}

Rgba TierColour(int tier) {
  switch (tier) {
    case 1:
      return {139, 160, 168, 255};
    case 2:
      return {86, 178, 92, 255};
    case 3:
      return {66, 140, 230, 255};
    case 4:
      return {156, 92, 220, 255};
    case 5:
      return {240, 150, 40, 255};
    case 6:
      return {226, 64, 72, 255};
    // Any tier outside 1 to 6 gets a neutral grey.
    default:
      return {120, 120, 120, 255};
  }
}

Canvas SpritePainter::EmojiCard(const std::string& emoji, int size, Rgba tint, double cornerRadius) const {
  Canvas c(size, size);
  const double s = size;
  // The shadow is the card's own shape 2 pixels lower. Its bottom lies at s - 1, just inside the
  // canvas, while the white card ends at s - 3.
  c.Fill(RoundRect(2, 4, s - 4, s - 5, cornerRadius), Rgba{0, 0, 0, 50}, 0, 0, size, size);
  c.Fill(RoundRect(2, 2, s - 4, s - 5, cornerRadius), kWhite, 0, 0, size, size);
  // Inset by 4 pixels with a radius 4 smaller, so the white rim keeps an even width round the
  // corners. The gradient ends at s - 7, the bottom of this face.
  c.Fill(RoundRect(6, 6, s - 12, s - 13, cornerRadius - 4), VerticalGradient(Lighter(tint, 0.45), tint, 6, s - 7), 0, 0,
         size, size);
  const Canvas glyph = glyphs_.Emoji(emoji);
  const double box = s * 0.78;
  // The shadow must be drawn before the glyph and uses the same box, moved by 1 and 3 pixels, so
  // only a sliver shows at the right and below.
  c.DrawShadow(glyph, (s - box) / 2 + 1, (s - box) / 2 + 3, box, box, 0.18);
  c.DrawFitted(glyph, (s - box) / 2, (s - box) / 2, box, box);
  return c;
}

Canvas SpritePainter::EmojiOnly(const std::string& emoji, int size) const {
  Canvas c(size, size);
  c.DrawFitted(glyphs_.Emoji(emoji), 0, 0, size, size);
  return c;
}

Canvas SpritePainter::NumberBadge(int number, Rgba fill, int size) const {
  Canvas c(size, size);
  const double r = size / 2.0;
  // Centre r + 1.5 plus radius r - 2 puts the lowest point at size - 0.5, so the shadow fits the
  // canvas. The white disc leaves a 3 pixel rim around the coloured one.
  c.Fill(Circle(r, r + 1.5, r - 2), Rgba{0, 0, 0, 60}, 0, 0, size, size);
  c.Fill(Circle(r, r, r - 2), kWhite, 0, 0, size, size);
  c.Fill(Circle(r, r, r - 5), VerticalGradient(Lighter(fill, 0.3), Darker(fill, 0.15), 5, size - 5), 0, 0, size, size);
  const Canvas digits =
      glyphs_.Text(std::to_string(number), static_cast<int>(size * 0.62), kWhite, 2, Darker(fill, 0.45));
  // Drawn at its rendered size; the text canvas includes the outline, so the centring does too.
  c.Draw(digits, (size - digits.width()) / 2.0, (size - digits.height()) / 2.0, digits.width(), digits.height());
  return c;
}

Canvas SpritePainter::StarBadge(int number, int size) const {
  Canvas c(size, size);
  const double r = size / 2.0;
  const Rgba gold{255, 196, 40, 255};
  c.FillPolygon(StarPoints(r, r + 2, r - 1, r * 0.5, 5, 0), Rgba{0, 0, 0, 60});
  c.FillPolygon(StarPoints(r, r + 1, r - 1, r * 0.5, 5, 0), Rgba{190, 120, 10, 255});
  // Outer radius 4 and inner radius 3 smaller than the brown star beneath, which stays visible as
  // a rim.
  c.FillPolygon(StarPoints(r, r + 1, r - 5, r * 0.5 - 3, 5, 0), gold);
  const Canvas digits =
      glyphs_.Text(std::to_string(number), static_cast<int>(size * 0.42), kWhite, 2, Rgba{150, 80, 0, 255});
  c.Draw(digits, (size - digits.width()) / 2.0, (size - digits.height()) / 2.0 + 2, digits.width(), digits.height());
  return c;
}

Canvas SpritePainter::Button(int w, int h, Rgba fill, const std::string& label, const std::string& emoji) const {
  Canvas c(w, h);
  // Follows the height up to a cap: a 40 pixel button gets 18, a 60 pixel one 24 instead of 28.
  const double radius = std::min(h / 2.0 - 2, 24.0);
  // The same shape as the face but 3 pixels lower, so its bottom strip shows as the button's thick
  // edge.
  c.Fill(RoundRect(1, 4, w - 2, h - 5, radius), Darker(fill, 0.35), 0, 0, w, h);
  c.Fill(RoundRect(1, 1, w - 2, h - 5, radius), VerticalGradient(Lighter(fill, 0.25), fill, 1, h - 4), 0, 0, w, h);
  c.Fill(RoundRect(6, 4, w - 12, (h - 5) * 0.4, radius * 0.6), Rgba{255, 255, 255, 60}, 0, 0, w, h);
  double x = w / 2.0;
  Canvas icon;
  if (!emoji.empty()) icon = glyphs_.Emoji(emoji);
  Canvas text;
  if (!label.empty()) text = glyphs_.Text(label, static_cast<int>(h * 0.42), kWhite, 2, Darker(fill, 0.5));
  const double iconSize = h * 0.62;
  // Icon and label are centred as one group, with the 6 pixel gap counted only when both exist.
  // With w = 200, h = 50 and a label 80 wide, the icon is 31 and the total 117, so the icon starts
  // at 41.5 and the label at 78.5.
  const double total =
      (icon.empty() ? 0 : iconSize) + (text.empty() ? 0 : text.width()) + (!icon.empty() && !text.empty() ? 6 : 0);
  x -= total / 2;
  if (!icon.empty()) {
    // The face spans y = 1 to h - 4, so its middle is (h - 3) / 2, not h / 2.
    c.DrawFitted(icon, x, (h - 3 - iconSize) / 2, iconSize, iconSize);
    x += iconSize + 6;
  }
  if (!text.empty()) c.Draw(text, x, (h - 3 - text.height()) / 2.0, text.width(), text.height());
  return c;
}

Canvas SpritePainter::Panel(int w, int h, Rgba fill, Rgba rim, double radius) const {
  Canvas c(w, h);
  c.Fill(RoundRect(0, 2, w, h - 2, radius), Rgba{0, 0, 0, 60}, 0, 0, w, h);
  c.Fill(RoundRect(0, 0, w, h - 2, radius), rim, 0, 0, w, h);
  // The rim layer ends at h - 2 and this one at h - 6, which leaves 4 pixels of rim on all four
  // sides; the last 2 rows belong to the shadow.
  c.Fill(RoundRect(4, 4, w - 8, h - 10, radius - 3), fill, 0, 0, w, h);
  return c;
}

Canvas SpritePainter::Frame(int w, int h, Rgba rim, double thickness, double radius) const {
  Canvas c(w, h);
  const Shape outer = RoundRect(1, 1, w - 2, h - 2, radius);
  const Shape inner = RoundRect(1 + thickness, 1 + thickness, w - 2 - 2 * thickness, h - 2 - 2 * thickness,
                                std::max(radius - thickness, 1.0));
  // The larger of outer and negated inner is the outer shape with the inner one cut out. In the
  // middle -inner is positive, so nothing is painted and the centre stays transparent.
  c.Fill([=](double x, double y) { return std::max(outer(x, y), -inner(x, y)); }, rim, 0, 0, w, h);
  return c;
}

Canvas SpritePainter::Bar(int w, int h, Rgba fill) const {
  Canvas c(w, h);
  // A radius of half the height turns the short ends into semicircles.
  c.Fill(RoundRect(0, 0, w, h, h / 2.0), VerticalGradient(Lighter(fill, 0.3), Darker(fill, 0.1), 0, h), 0, 0, w, h);
  return c;
}

Canvas SpritePainter::Disc(int size, Rgba fill) const {
  Canvas c(size, size);
  // The half pixel leaves room for the soft edge, whose coverage reaches zero at the border of the
  // canvas.
  c.Fill(Circle(size / 2.0, size / 2.0, size / 2.0 - 0.5), fill, 0, 0, size, size);
  return c;
}

Canvas SpritePainter::Banner(const std::string& label, Rgba fill, int w, int h) const {
  Canvas c(w, h);
  const double fold = h * 0.3;
  // The tails come first so that the ribbon covers their inner ends. At h = 100 fold is 30: the
  // left tail runs from x = 0 to 45, the ribbon starts at x = 30, and the fifth point at (21, 65)
  // cuts the notch.
  c.FillPolygon({{0, fold}, {fold * 1.5, fold}, {fold * 1.5, h - 2.0}, {0, h - 2.0}, {fold * 0.7, (fold + h) / 2}},
                Darker(fill, 0.3));
  c.FillPolygon({{w * 1.0, fold},
                 {w - fold * 1.5, fold},
                 {w - fold * 1.5, h - 2.0},
                 {w * 1.0, h - 2.0},
                 {w - fold * 0.7, (fold + h) / 2}},
                Darker(fill, 0.3));
  c.Fill(RoundRect(fold, 2, w - 2 * fold, h - fold - 2, 10), VerticalGradient(Lighter(fill, 0.3), fill, 0, h - fold), 0,
         0, w, h);
  if (label.empty()) return c;  // a ribbon for a title the view writes on it
  const Canvas text = glyphs_.Text(label, static_cast<int>(h * 0.45), kWhite, 3, Darker(fill, 0.5));
  // Centred on the ribbon, which ends at h - fold, and not on the whole canvas with its tails.
  c.Draw(text, (w - text.width()) / 2.0, (h - fold - text.height()) / 2.0 + 2, text.width(), text.height());
  return c;
}

Canvas SpritePainter::Glow(int size, Rgba centre, Rgba edge, double hardness) const {
  Canvas c(size, size);
  const double r = size / 2.0;
  c.FillAll([=](double x, double y) {
    const double d = std::min(1.0, std::hypot(x - r, y - r) / r);
    // Hardness shapes the fall-off: 1 is linear, 0.5 squares it so that half way out a is 0.25,
    // and larger values keep the middle bright for longer. The lower bound of 0.05 avoids dividing
    // by zero.
    const double a = std::pow(1 - d, 1.0 / std::max(hardness, 0.05));
    Rgba col = Mix(centre, edge, d);
    // The mixed colour's own alpha still counts, so a transparent edge colour fades the glow
    // faster.
    col.a = static_cast<std::uint8_t>(std::clamp(a * col.a, 0.0, 255.0));
    return col;
  });
  return c;
}

Canvas SpritePainter::Sparkle(int size, Rgba colour) const {
  Canvas c = Glow(size, Rgba{255, 255, 255, 200}, Rgba{colour.r, colour.g, colour.b, 0}, 0.5);
  const double r = size / 2.0;
  // A small inner radius makes the four rays thin. The second star is half as large and turned 45
  // degrees, putting short rays between the long ones.
  c.FillPolygon(StarPoints(r, r, r - 1, r * 0.16, 4, 0), Lighter(colour, 0.5));
  c.FillPolygon(StarPoints(r, r, r * 0.5, r * 0.1, 4, std::numbers::pi / 4), kWhite);
  return c;
}

Canvas SpritePainter::Background(int theme, int w, int h) const {
  struct Theme {
    Rgba skyTop, skyBottom, far, near, ground;
    const char* sky;  // sun or moon
    const char* props[3];
  };
  static const std::array<Theme, 6> kThemes{{
      {{120, 196, 255, 255},
       {214, 240, 255, 255},
       {150, 210, 120, 255},
       {104, 186, 86, 255},
       {86, 160, 70, 255},
       "\xE2\x98\x80\xEF\xB8\x8F",
       {"\xF0\x9F\x8C\xB3", "\xF0\x9F\x8C\xBC", "\xF0\x9F\x8D\x84"}},  // meadow
      {{90, 190, 240, 255},
       {200, 240, 250, 255},
       {80, 180, 220, 255},
       {250, 226, 160, 255},
       {240, 210, 140, 255},
       "\xE2\x98\x80\xEF\xB8\x8F",
       {"\xF0\x9F\x8C\xB4", "\xF0\x9F\x90\x9A", "\xE2\x9B\xB1\xEF\xB8\x8F"}},  // beach
      {{20, 24, 70, 255},
       {70, 60, 140, 255},
       {50, 60, 110, 255},
       {36, 44, 86, 255},
       {28, 34, 70, 255},
       "\xF0\x9F\x8C\x99",
       {"\xE2\xAD\x90", "\xF0\x9F\x8C\xB2", "\xE2\x9C\xA8"}},  // night
      {{170, 200, 230, 255},
       {236, 244, 252, 255},
       {210, 226, 240, 255},
       {246, 250, 255, 255},
       {232, 240, 250, 255},
       "\xE2\x98\x81\xEF\xB8\x8F",
       {"\xE2\x9B\x84", "\xF0\x9F\x8C\xB2", "\xE2\x9D\x84\xEF\xB8\x8F"}},  // snow
      {{250, 170, 90, 255},
       {255, 226, 160, 255},
       {230, 160, 90, 255},
       {240, 190, 110, 255},
       {226, 176, 96, 255},
       "\xE2\x98\x80\xEF\xB8\x8F",
       {"\xF0\x9F\x8C\xB5", "\xF0\x9F\xAA\xA8", "\xF0\x9F\x8C\xB5"}},  // desert
      {{255, 160, 190, 255},
       {255, 220, 200, 255},
       {230, 150, 200, 255},
       {200, 130, 210, 255},
       {180, 110, 190, 255},
       "\xF0\x9F\x8C\x88",
       {"\xF0\x9F\x8E\x88", "\xF0\x9F\x8D\xAD", "\xF0\x9F\x8C\xB8"}},  // candy
  }};
  // Themes past the table start over with the same colours. Theme 8 is entry 2, night, and its
  // shift is 1 * 1.7, which moves the hills so that the repeat looks different.
  const Theme& t = kThemes[static_cast<std::size_t>(theme) % kThemes.size()];
  const double shift = (theme / static_cast<int>(kThemes.size())) * 1.7;
  Canvas c(w, h);
  c.FillAll(VerticalGradient(t.skyTop, t.skyBottom, 0, h * 0.7));
  // Emoji sizes are given for a height of 540 and scaled from there: at 1080 the one in the sky
  // gets a box of 220 pixels.
  const double u = h / 540.0;
  c.DrawFitted(glyphs_.Emoji(t.sky), w * 0.78, h * 0.08, 110 * u, 110 * u);
  // From far to near: the later hills have lower horizons and cover the foot of those before.
  c.Fill(Hills(h * 0.62, h * 0.06, w * 0.55, 0.7 + shift), t.far, 0, 0, w, h);
  c.Fill(Hills(h * 0.74, h * 0.04, w * 0.8, 2.1 + shift), t.near, 0, 0, w, h);
  c.Fill(Hills(h * 0.86, h * 0.015, w * 0.3, shift), t.ground, 0, 0, w, h);
  // Fractions of the width and height where props stand. Below, a prop is centred on the spot
  // horizontally and its box ends at the spot's y.
  const std::array<Point, 6> spots{
      {{0.08, 0.58}, {0.22, 0.66}, {0.40, 0.60}, {0.62, 0.70}, {0.86, 0.62}, {0.95, 0.75}}};
  for (std::size_t i = 0; i < spots.size(); ++i) {
    const double size = (i % 2 ? 54 : 72) * u;
    // Six consecutive indices modulo 3 use each prop entry twice, and the theme number changes
    // which one comes first.
    const Canvas glyph = glyphs_.Emoji(t.props[(i + static_cast<std::size_t>(theme)) % 3]);
    c.DrawFitted(glyph, spots[i].x * w - size / 2, spots[i].y * h - size, size, size, 0.95);
  }
  return c;
}

namespace {

// The distance to the nearest copy of `shape` repeated every `period` pixels both ways, so a
// motif that crosses an edge comes back on the other side.
Shape Periodic(const Shape& shape, double period) {
  // The shape is captured by value because the closure outlives the call. Nine copies are compared
  // per sample, enough for motifs that stay within about one period of the tile.
  return [=](double x, double y) {
    double best = 1e9;
    for (int i = -1; i <= 1; ++i) {
      for (int j = -1; j <= 1; ++j) best = std::min(best, shape(x + i * period, y + j * period));
    }
    return best;
  };
}

Shape Union(const Shape& a, const Shape& b) {
  // The nearer of two edges wins, so a point inside either shape is negative and counts as inside.
  return [=](double x, double y) { return std::min(a(x, y), b(x, y)); };
}

// A paw print: a pad and four toes around (cx, cy), `s` the pad's radius.
Shape Paw(double cx, double cy, double s, double turn) {
  // Turns an offset about the paw's centre. It captures by reference, which is fine because it
  // runs only within this call; the circles keep plain numbers.
  auto at = [&](double dx, double dy) {
    const double c = std::cos(turn), n = std::sin(turn);
    return Point{cx + dx * c - dy * n, cy + dx * n + dy * c};
  };
  const Point pad = at(0, s * 0.3);
  Shape shape = Circle(pad.x, pad.y, s);
  const Point toes[4] = {at(-s * 1.15, -s * 0.75), at(-s * 0.42, -s * 1.4), at(s * 0.42, -s * 1.4),
                         at(s * 1.15, -s * 0.75)};
  // Wraps the shape built so far once per toe, ending as one distance over five circles.
  for (const Point& t : toes) shape = Union(shape, Circle(t.x, t.y, s * 0.45));
  return shape;
}

Shape ShieldShape(double w, double h, double inset) {
  // Flat top with rounded shoulders, sides curving to a point at the bottom.
  std::vector<Point> pts;
  const double x0 = inset, x1 = w - inset, y0 = inset, y1 = h - inset;
  const double mid = (x0 + x1) / 2;
  pts.push_back({x0, y0 + (y1 - y0) * 0.12});
  pts.push_back({mid, y0});
  pts.push_back({x1, y0 + (y1 - y0) * 0.12});
  // The right side bends inwards with the square of t: half way, x has covered a quarter of the
  // way to the middle while y is at 56 percent of the height. At t = 1 both reach the bottom
  // point.
  for (int i = 0; i <= 16; ++i) {
    const double t = i / 16.0;
    pts.push_back({x1 - (x1 - mid) * t * t, y0 + (y1 - y0) * (0.12 + 0.88 * t)});
  }
  // Climbs the left side as the mirror image, leaving out the bottom point and the shoulder
  // because both are already in the list.
  for (int i = 15; i >= 1; --i) {
    const double t = i / 16.0;
    pts.push_back({x0 + (mid - x0) * t * t, y0 + (y1 - y0) * (0.12 + 0.88 * t)});
  }
  // Holds its own copy of the points, since pts ends with the function.
  return [pts](double x, double y) {
    // Signed distance to a polygon: the nearest edge, negative inside (even-odd crossings).
    double best = 1e9;
    bool inside = false;
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const Point a = pts[j], b = pts[i];
      const double ex = b.x - a.x, ey = b.y - a.y;
      const double t = std::clamp(((x - a.x) * ex + (y - a.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
      best = std::min(best, std::hypot(x - a.x - ex * t, y - a.y - ey * t));
      // The first test is true only for edges that cross the sample's height, so ey is not zero
      // when it divides.
      if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * ex / ey) inside = !inside;
    }
    return inside ? -best : best;
  };
}

}  // namespace

Canvas SpritePainter::ButtonPressed(int w, int h, Rgba fill) const {
  Canvas c(w, h);
  const double radius = std::min(h / 2.0 - 2, 24.0);
  const Rgba face = Darker(fill, 0.12);
  c.Fill(RoundRect(1, 4, w - 2, h - 5, radius), Darker(fill, 0.4), 0, 0, w, h);
  // The face starts at y = 4 where Button starts at 1, so it sits 3 pixels lower and leaves one
  // pixel of the dark edge. The gradient also runs from dark to light, the reverse of the raised
  // button.
  c.Fill(RoundRect(1, 4, w - 2, h - 6, radius), VerticalGradient(Darker(face, 0.1), Lighter(face, 0.1), 4, h - 2), 0, 0,
         w, h);
  c.Fill(RoundRect(6, 7, w - 12, (h - 5) * 0.3, radius * 0.6), Rgba{255, 255, 255, 30}, 0, 0, w, h);
  return c;
}

Canvas SpritePainter::RoundButton(int size, Rgba fill, bool pressed) const {
  Canvas c(size, size);
  const double r = size / 2.0 - 2;
  // How far the face is raised above the dark base. Pressing lowers it from 4 to 1, moving the
  // white and coloured discs down by 3 pixels while the base stays put.
  const double lip = pressed ? 1 : 4;
  c.Fill(Circle(size / 2.0, size / 2.0 + 2, r), Darker(fill, 0.4), 0, 0, size, size);
  const Rgba face = pressed ? Darker(fill, 0.12) : fill;
  c.Fill(Circle(size / 2.0, size / 2.0 + 2 - lip, r - 1), kWhite, 0, 0, size, size);
  c.Fill(Circle(size / 2.0, size / 2.0 + 2 - lip, r - 5),
         VerticalGradient(Lighter(face, pressed ? 0.05 : 0.3), face, 4, size - 6), 0, 0, size, size);
  if (!pressed) {
    c.Fill(Circle(size / 2.0, size * 0.32, r * 0.55), Rgba{255, 255, 255, 50}, 0, 0, size, size);
  }
  return c;
}

Canvas SpritePainter::Inset(int w, int h, Rgba fill, double radius) const {
  Canvas c(w, h);
  c.Fill(RoundRect(0, 0, w, h, radius), Darker(fill, 0.25), 0, 0, w, h);
  c.Fill(RoundRect(2, 2, w - 4, h - 3, radius - 2), fill, 0, 0, w, h);
  // The top lies in the shadow of the panel's rim.
  const Shape inner = RoundRect(2, 2, w - 4, h - 3, radius - 2);
  c.Fill(
      inner,
      [=](double, double y) {
        // The shade fades over 10 pixels: alpha 70 at y = 2, 35 at y = 7 and none from y = 12
        // down.
        const double t = std::clamp((y - 2) / 10.0, 0.0, 1.0);
        return Rgba{0, 0, 0, static_cast<std::uint8_t>(70 * (1 - t))};
      },
      0, 0, w, h);
  c.Fill(RoundRect(2, h - 4, w - 4, 2, 1), Rgba{255, 255, 255, 90}, 0, 0, w, h);
  return c;
}

Canvas SpritePainter::BadgeCircle(int size, Rgba fill) const {
  Canvas c(size, size);
  const double r = size / 2.0;
  c.Fill(Circle(r, r + 2, r - 2), Rgba{0, 0, 0, 70}, 0, 0, size, size);
  c.Fill(Circle(r, r, r - 2), kWhite, 0, 0, size, size);
  // Four pixels smaller than the white disc, which shows as the rim; the gloss disc above the
  // centre follows and must come last to lie over the gradient.
  c.Fill(Circle(r, r, r - 6), VerticalGradient(Lighter(fill, 0.3), Darker(fill, 0.2), 6, size - 6), 0, 0, size, size);
  c.Fill(Circle(r, r * 0.62, r * 0.55), Rgba{255, 255, 255, 55}, 0, 0, size, size);
  return c;
}

Canvas SpritePainter::BadgeShield(int size, Rgba fill) const {
  Canvas c(size, size);
  const double s = size;
  c.Fill(ShieldShape(s, s, 2), Rgba{0, 0, 0, 70}, 0, 2, size, size);
  // A canvas height of s - 2 makes the white shield end 2 pixels above the shadow, whose tip stays
  // visible below. The coloured shield is inset by 6 instead of 2, leaving the rim.
  c.Fill(ShieldShape(s, s - 2, 2), kWhite, 0, 0, size, size);
  c.Fill(ShieldShape(s, s - 2, 6), VerticalGradient(Lighter(fill, 0.3), Darker(fill, 0.2), 6, s - 6), 0, 0, size, size);
  c.Fill(RoundRect(s * 0.22, s * 0.14, s * 0.56, s * 0.22, s * 0.1), Rgba{255, 255, 255, 50}, 0, 0, size, size);
  return c;
}

Canvas SpritePainter::Ice(int w, int h, double radius) const {
  Canvas c(w, h);
  const Shape body = RoundRect(1, 1, w - 2, h - 2, radius);
  // Translucent from top to bottom, so whatever the sprite is laid over shows through.
  c.Fill(body, VerticalGradient(Rgba{214, 240, 255, 150}, Rgba{120, 190, 240, 120}, 0, h), 0, 0, w, h);
  // Diagonal streaks of frost.
  for (int i = 0; i < 4; ++i) {
    const double x = w * (0.15 + 0.22 * i);
    const Shape streak = Capsule({x, h * 0.2}, {x + w * 0.12, h * 0.05}, 2.5 + (i % 2));
    // The larger distance is the intersection, which keeps a streak from running past the block's
    // rounded outline. Streaks start at 15, 37, 59 and 81 percent of the width, with radius 2.5
    // and 3.5 in turn.
    c.Fill([=](double px, double py) { return std::max(streak(px, py), body(px, py)); }, Rgba{255, 255, 255, 150}, 0, 0,
           w, h);
  }
  const Shape inner = RoundRect(5, 5, w - 10, h - 10, std::max(radius - 4, 1.0));
  // The block minus a rectangle 4 pixels further in, leaving a bright band along the edge.
  c.Fill([=](double x, double y) { return std::max(body(x, y), -inner(x, y)); }, Rgba{235, 250, 255, 230}, 0, 0, w, h);
  return c;
}

Canvas SpritePainter::GlowFrame(int w, int h, Rgba colour, double radius, double spread) const {
  Canvas c(w, h);
  // Inset by spread on each side, so the glow has faded out where it meets the straight sides of
  // the canvas. Spread is also a divisor below and must be above zero.
  const Shape core = RoundRect(spread, spread, w - 2 * spread, h - 2 * spread, radius);
  c.FillAll([=](double x, double y) {
    const double d = core(x, y);
    Rgba col = colour;
    // Three zones by distance: deeper than 4 pixels is clear, the last 4 pixels rise to a bright
    // rim, and outside the glow falls off. At d = -2 the alpha is 115; with spread 20 and d = 10
    // it is a quarter of the colour's own.
    if (d < -4) {
      col.a = 0;
    } else if (d < 0) {
      col = Mix(colour, kWhite, 0.5);  // a bright rim just inside the edge
      col.a = static_cast<std::uint8_t>(230 * (1 + d / 4));
    } else {
      const double t = std::clamp(1 - d / spread, 0.0, 1.0);
      col.a = static_cast<std::uint8_t>(colour.a * t * t);
    }
    return col;
  });
  return c;
}

Canvas SpritePainter::SoftShadow(int w, int h, double radius, double blur) const {
  Canvas c(w, h);
  const Shape core = RoundRect(blur, blur, w - 2 * blur, h - 2 * blur, radius);
  c.FillAll([=](double x, double y) {
    // Runs from 1 at blur pixels inside the edge to 0 at blur pixels outside. The smooth curve
    // below keeps 0.5 at 0.5, so the edge itself has alpha 55, half the maximum of 110.
    const double t = std::clamp(0.5 - core(x, y) / (2 * blur), 0.0, 1.0);
    return Rgba{0, 0, 0, static_cast<std::uint8_t>(110 * t * t * (3 - 2 * t))};
  });
  return c;
}

Canvas SpritePainter::Vignette(int size, double strength) const {
  Canvas c(size, size);
  const double r = size / 2.0;
  c.FillAll([=](double x, double y) {
    // Scaled to be 1 in the corners. The middle of a side is at about 0.71, giving t = 0.55;
    // everything within 0.35 stays clear.
    const double d = std::hypot((x - r) / r, (y - r) / r) / std::sqrt(2.0);
    const double t = std::clamp((d - 0.35) / 0.65, 0.0, 1.0);
    // Strength belongs in 0..1, so that the product fits a byte. At 0.5 the middle of a side gets
    // alpha 38.
    return Rgba{20, 10, 0, static_cast<std::uint8_t>(255 * strength * t * t)};
  });
  return c;
}

// Returns a square tile whose motifs are drawn with a period equal to its size, so those cut by
// one border continue at the opposite one. An unknown kind gives a fully transparent tile.
Canvas SpritePainter::Pattern(const std::string& kind, int size) const {
  Canvas c(size, size);
  const double s = size;
  auto fillPeriodic = [&](const Shape& shape, Rgba colour) { c.Fill(Periodic(shape, s), colour, 0, 0, size, size); };
  if (kind == "paws" || kind == "dots") {
    // Lobby: warm cream with soft paw prints, or rows of dots offset every other row.
    c.FillAll([](double, double) { return Rgba{255, 255, 255, 255}; });
    if (kind == "paws") {
      fillPeriodic(Paw(s * 0.25, s * 0.3, s * 0.07, -0.3), Rgba{238, 222, 200, 255});
      fillPeriodic(Paw(s * 0.75, s * 0.78, s * 0.07, 0.35), Rgba{238, 222, 200, 255});
    } else {
      for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
          // Odd rows shift by half a step. At s = 128 row 0 has dots at x = 0, 32, 64 and 96, and
          // row 1 at 16, 48, 80 and 112; the dot at x = 0 gets its other half from the periodic
          // copy at the right border.
          const double x = (i + (j % 2) * 0.5) * s / 4, y = (j + 0.5) * s / 4;
          fillPeriodic(Circle(x, y, s * 0.035), Rgba{240, 226, 208, 255});
        }
      }
    }
  } else if (kind == "grass") {
    // Recruit: a meadow, soft clumps and clover dots on green.
    c.FillAll([](double, double) { return Rgba{255, 255, 255, 255}; });
    const Point clumps[] = {{0.1, 0.2}, {0.45, 0.1}, {0.8, 0.35}, {0.3, 0.6}, {0.65, 0.75}, {0.9, 0.9}};
    for (const Point& p : clumps) {
      for (int k = -1; k <= 1; ++k) {
        // Three blades per clump: feet 5 pixels apart and tips 9 apart make them fan out. These
        // are fixed pixel sizes, so a larger tile has sparser grass.
        fillPeriodic(Capsule({p.x * s + k * 5, p.y * s}, {p.x * s + k * 9, p.y * s - 16}, 2.2),
                     Rgba{214, 238, 200, 255});
      }
      fillPeriodic(Circle(p.x * s + 22, p.y * s + 14, 4), Rgba{240, 248, 230, 255});
    }
  } else if (kind == "planks") {
    // Recruit: a wooden table, boards with grain and joints.
    c.FillAll([s](double x, double y) {
      const int board = static_cast<int>(y / (s / 4));
      // Three whole waves fit across the tile, so the grain meets itself at the left and right
      // borders. The board number shifts the phase to make neighbouring boards differ.
      const double grain = 0.5 + 0.5 * std::sin(x * 6 * std::numbers::pi / s + board * 1.7 + std::sin(y * 0.3) * 0.6);
      const std::uint8_t v = static_cast<std::uint8_t>(232 + 18 * grain - (board % 2) * 10);
      return Rgba{v, v, v, 255};
    });
    for (int b = 0; b < 4; ++b) {
      // Longer than the tile at both ends, which hides the rounded tips. The line for b = 0
      // straddles the top border, and its periodic copy supplies the half at the bottom.
      fillPeriodic(RoundRect(-2, b * s / 4 - 1.5, s + 4, 3, 1), Rgba{170, 160, 150, 255});
      // Alternating positions keep the joints of neighbouring boards from lining up.
      const double joint = (b % 2 ? 0.3 : 0.75) * s;
      fillPeriodic(RoundRect(joint - 1.5, b * s / 4, 3, s / 4, 1), Rgba{190, 180, 170, 255});
    }
  } else if (kind == "stones" || kind == "sand") {
    // Battle: an arena floor of large stones, or raked sand.
    if (kind == "stones") {
      c.FillAll([](double, double) { return Rgba{200, 196, 190, 255}; });
      const double step = s / 4;
      for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
          // Odd rows move by half a stone like brickwork; their last stone crosses the right
          // border and comes back at the left.
          const double off = (j % 2) * step / 2;
          // A fixed formula in place of random numbers keeps the tile reproducible. The remainder
          // 0..4 gives greys from 238 to 254, for example 246 for i = 2, j = 1.
          const std::uint8_t v = static_cast<std::uint8_t>(238 + ((i * 7 + j * 3) % 5) * 4);
          fillPeriodic(RoundRect(i * step + off + 3, j * step + 3, step - 6, step - 6, 10), Rgba{v, v, v, 255});
        }
      }
    } else {
      c.FillAll([s](double x, double y) {
        const double wave =
            std::sin((y + 10 * std::sin(x * 2 * std::numbers::pi / s)) * 2 * std::numbers::pi / (s / 6));
        const std::uint8_t v = static_cast<std::uint8_t>(240 + 12 * wave);
        return Rgba{v, v, v, 255};
      });
    }
  }
  return c;
}

Canvas SpritePainter::Logo(const std::string& name, int w, int h) const {
  Canvas c(w, h);
  const Rgba rim{150, 70, 30, 255};
  const Rgba top{255, 176, 92, 255}, bottom{240, 104, 70, 255};
  c.Fill(RoundRect(6, 14, w - 12, h - 16, 48), Rgba{0, 0, 0, 70}, 0, 0, w, h);
  c.Fill(RoundRect(4, 4, w - 8, h - 16, 48), rim, 0, 0, w, h);
  c.Fill(RoundRect(12, 12, w - 24, h - 32, 40), VerticalGradient(top, bottom, 12, h - 20), 0, 0, w, h);
  c.Fill(RoundRect(24, 18, w - 48, (h - 32) * 0.38, 30), Rgba{255, 255, 255, 60}, 0, 0, w, h);
  const Canvas paw = glyphs_.Emoji("\xF0\x9F\x90\xBE");
  const double pawSize = h * 0.5;
  c.DrawFitted(paw, 30, (h - 16 - pawSize) / 2, pawSize, pawSize, 0.9);
  c.DrawFitted(paw, w - 30 - pawSize, (h - 16 - pawSize) / 2, pawSize, pawSize, 0.9);
  const Canvas text = glyphs_.Text(name, static_cast<int>(h * 0.42), kWhite, 5, rim);
  // The room left between the paws: 30 pixels of margin, the paw and a 10 pixel gap on each side.
  const double maxW = w - 2 * (pawSize + 40);
  // Shrinks a long name but does not enlarge a short one. With w = 800 and h = 200 the room is
  // 520, so text 650 wide is scaled by 0.8. The lower bound of 1 guards against a zero width.
  const double k = std::min(1.0, maxW / std::max(1, text.width()));
  c.DrawShadow(text, (w - text.width() * k) / 2 + 2, (h - 16 - text.height() * k) / 2 + 5, text.width() * k,
               text.height() * k, 0.35);
  c.Draw(text, (w - text.width() * k) / 2, (h - 16 - text.height() * k) / 2, text.width() * k, text.height() * k);
  return c;
}

}  // namespace artgen
