/*
 * Draws sprites and backgrounds in code. A painting method takes a new canvas, lays shapes on it
 * from back to front and returns it, so the order of the calls decides what stays visible. The
 * usual stack is a shadow or dark edge, then the body, then an emoji or label from glyphs_. Shades
 * come from the caller's colour through Lighter and Darker, and no method keeps state for the next
 * call.
 */
#include "tools/artgen/sprite_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "tools/artgen/paint_helpers.h"

namespace artgen {

// The index wraps after 8 colours, so 9 gives the same one as 1.
Rgba PastelAt(std::size_t index) {
  static constexpr std::array<Rgba, 8> kPastels{{{255, 214, 214, 255},
                                                 {255, 234, 196, 255},
                                                 {255, 249, 196, 255},
                                                 {214, 245, 214, 255},
                                                 {200, 236, 250, 255},
                                                 {216, 222, 255, 255},
                                                 {236, 214, 255, 255},
                                                 {255, 214, 240, 255}}};
  return kPastels[index % kPastels.size()];
}

// Tiers outside 1 to 6 get a plain grey instead of an error.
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
    default:
      return {120, 120, 120, 255};
  }
}

// Stacks three plates and a glyph. For a size of 100 the white plate covers x 2 to 98 and y 2 to
// 97, and the tinted one x 6 to 94 and y 6 to 93, which leaves a white rim of 4 px all round;
// taking 4 off the corner radius keeps that rim even at the corners. The shadow plate lies 2 px
// lower and shows only below.
Canvas SpritePainter::EmojiCard(const std::string& emoji, int size, Rgba tint, double cornerRadius) const {
  Canvas c(size, size);
  const double s = size;
  c.Fill(RoundRect(2, 4, s - 4, s - 5, cornerRadius), Rgba{0, 0, 0, 50}, 0, 0, size, size);
  c.Fill(RoundRect(2, 2, s - 4, s - 5, cornerRadius), kWhite, 0, 0, size, size);
  c.Fill(RoundRect(6, 6, s - 12, s - 13, cornerRadius - 4), VerticalGradient(Lighter(tint, 0.45), tint, 6, s - 7), 0, 0,
         size, size);
  const Canvas glyph = glyphs_.Emoji(emoji);
  // At a size of 100 the glyph's box is 78 wide and starts at 11; its shadow is moved 1 px right
  // and 3 px down.
  const double box = s * 0.78;
  c.DrawShadow(glyph, (s - box) / 2 + 1, (s - box) / 2 + 3, box, box, 0.18);
  c.DrawFitted(glyph, (s - box) / 2, (s - box) / 2, box, box);
  return c;
}

Canvas SpritePainter::EmojiOnly(const std::string& emoji, int size) const {
  Canvas c(size, size);
  c.DrawFitted(glyphs_.Emoji(emoji), 0, 0, size, size);
  return c;
}

// The two discs differ by 3 px in radius, which is the width of the white ring: a size of 40 gives
// 18 and 15. The digits' height follows size alone and they are not fitted, so a longer number
// simply comes out wider.
Canvas SpritePainter::NumberBadge(int number, Rgba fill, int size) const {
  Canvas c(size, size);
  const double r = size / 2.0;
  c.Fill(Circle(r, r + 1.5, r - 2), Rgba{0, 0, 0, 60}, 0, 0, size, size);
  c.Fill(Circle(r, r, r - 2), kWhite, 0, 0, size, size);
  c.Fill(Circle(r, r, r - 5), VerticalGradient(Lighter(fill, 0.3), Darker(fill, 0.15), 5, size - 5), 0, 0, size, size);
  const Canvas digits =
      glyphs_.Text(std::to_string(number), static_cast<int>(size * 0.62), kWhite, 2, Darker(fill, 0.45));
  c.Draw(digits, (size - digits.width()) / 2.0, (size - digits.height()) / 2.0, digits.width(), digits.height());
  return c;
}

// Three stars lie on one another: the shadow 1 px below the brown one, and the gold one drawn
// smaller so the brown shows as a rim. For a size of 64 the brown star's radii are 31 and 16 and
// the gold one's 27 and 13. A turn of 0 points the first tip straight up.
Canvas SpritePainter::StarBadge(int number, int size) const {
  Canvas c(size, size);
  const double r = size / 2.0;
  const Rgba gold{255, 196, 40, 255};
  c.FillPolygon(StarPoints(r, r + 2, r - 1, r * 0.5, 5, 0), Rgba{0, 0, 0, 60});
  c.FillPolygon(StarPoints(r, r + 1, r - 1, r * 0.5, 5, 0), Rgba{190, 120, 10, 255});
  c.FillPolygon(StarPoints(r, r + 1, r - 5, r * 0.5 - 3, 5, 0), gold);
  const Canvas digits =
      glyphs_.Text(std::to_string(number), static_cast<int>(size * 0.42), kWhite, 2, Rgba{150, 80, 0, 255});
  c.Draw(digits, (size - digits.width()) / 2.0, (size - digits.height()) / 2.0 + 2, digits.width(), digits.height());
  return c;
}

Canvas SpritePainter::Button(int w, int h, Rgba fill, const std::string& label, const std::string& emoji) const {
  Canvas c(w, h);
  // Ends are nearly half-round on low buttons and capped on tall ones: a height of 40 gives 18, a
  // height of 60 gives 24 instead of 28.
  const double radius = std::min(h / 2.0 - 2, 24.0);
  // The dark plate sits 3 px lower than the bright one and shows as a lip beneath it. The bright
  // plate spans y 1 to h - 4, so icon and label are centred on (h - 3) / 2 and not on h / 2.
  c.Fill(RoundRect(1, 4, w - 2, h - 5, radius), Darker(fill, 0.35), 0, 0, w, h);
  c.Fill(RoundRect(1, 1, w - 2, h - 5, radius), VerticalGradient(Lighter(fill, 0.25), fill, 1, h - 4), 0, 0, w, h);
  c.Fill(RoundRect(6, 4, w - 12, (h - 5) * 0.4, radius * 0.6), Rgba{255, 255, 255, 60}, 0, 0, w, h);
  double x = w / 2.0;
  Canvas icon;
  if (!emoji.empty()) icon = glyphs_.Emoji(emoji);
  Canvas text;
  if (!label.empty()) text = glyphs_.Text(label, static_cast<int>(h * 0.42), kWhite, 2, Darker(fill, 0.5));
  const double iconSize = h * 0.62;
  // Icon, gap and label are centred as one group. With w = 200, h = 50 and a label 60 wide, the
  // icon is 31 and the total 97, so the icon starts at 51.5 and the label at 88.5. The gap counts
  // only when both are there.
  const double total =
      (icon.empty() ? 0 : iconSize) + (text.empty() ? 0 : text.width()) + (!icon.empty() && !text.empty() ? 6 : 0);
  x -= total / 2;
  if (!icon.empty()) {
    c.DrawFitted(icon, x, (h - 3 - iconSize) / 2, iconSize, iconSize);
    x += iconSize + 6;
  }
  if (!text.empty()) c.Draw(text, x, (h - 3 - text.height()) / 2.0, text.width(), text.height());
  return c;
}

// The rim plate ends at h - 2 and the fill at h - 6, so the rim is 4 px wide on all four sides;
// the last 2 px at the bottom belong to the shadow.
Canvas SpritePainter::Panel(int w, int h, Rgba fill, Rgba rim, double radius) const {
  Canvas c(w, h);
  c.Fill(RoundRect(0, 2, w, h - 2, radius), Rgba{0, 0, 0, 60}, 0, 0, w, h);
  c.Fill(RoundRect(0, 0, w, h - 2, radius), rim, 0, 0, w, h);
  c.Fill(RoundRect(4, 4, w - 8, h - 10, radius - 3), fill, 0, 0, w, h);
  return c;
}

Canvas SpritePainter::Frame(int w, int h, Rgba rim, double thickness, double radius) const {
  Canvas c(w, h);
  const Shape outer = RoundRect(1, 1, w - 2, h - 2, radius);
  const Shape inner = RoundRect(1 + thickness, 1 + thickness, w - 2 - 2 * thickness, h - 2 - 2 * thickness,
                                std::max(radius - thickness, 1.0));
  // The larger of the two distances is negative only inside outer and outside inner, which leaves
  // just the band between them. In the middle inner is negative, so its negation is positive and
  // nothing is painted there.
  c.Fill([=](double x, double y) { return std::max(outer(x, y), -inner(x, y)); }, rim, 0, 0, w, h);
  return c;
}

Canvas SpritePainter::Bar(int w, int h, Rgba fill) const {
  Canvas c(w, h);
  // A corner radius of half the height makes the ends half circles.
  c.Fill(RoundRect(0, 0, w, h, h / 2.0), VerticalGradient(Lighter(fill, 0.3), Darker(fill, 0.1), 0, h), 0, 0, w, h);
  return c;
}

Canvas SpritePainter::Disc(int size, Rgba fill) const {
  Canvas c(size, size);
  // The half pixel taken off the radius leaves room for the smoothed edge inside the canvas.
  c.Fill(Circle(size / 2.0, size / 2.0, size / 2.0 - 0.5), fill, 0, 0, size, size);
  return c;
}

Canvas SpritePainter::Banner(const std::string& label, Rgba fill, int w, int h) const {
  Canvas c(w, h);
  // The tails are drawn first so that the ribbon covers their inner ends. With h = 60 the fold is
  // 18: the left tail runs from x 0 to 27 and the ribbon starts at 18, hiding 9 px where they
  // cross. The fifth point of each tail cuts the notch into its outer edge.
  const double fold = h * 0.3;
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
  c.Draw(text, (w - text.width()) / 2.0, (h - fold - text.height()) / 2.0 + 2, text.width(), text.height());
  return c;
}

// Opacity falls from the centre to nothing at distance r, so the corners stay clear. The exponent
// is 1 / hardness: halfway out, a hardness of 1 leaves half the opacity and 0.5 leaves a quarter.
// The floor of 0.05 prevents a division by zero.
Canvas SpritePainter::Glow(int size, Rgba centre, Rgba edge, double hardness) const {
  Canvas c(size, size);
  const double r = size / 2.0;
  c.FillAll([=](double x, double y) {
    const double d = std::min(1.0, std::hypot(x - r, y - r) / r);
    const double a = std::pow(1 - d, 1.0 / std::max(hardness, 0.05));
    Rgba col = Mix(centre, edge, d);
    col.a = static_cast<std::uint8_t>(std::clamp(a * col.a, 0.0, 255.0));
    return col;
  });
  return c;
}

Canvas SpritePainter::Sparkle(int size, Rgba colour) const {
  // The edge has no opacity but keeps the colour's own channels, so the glow fades towards that
  // colour and not towards black.
  Canvas c = Glow(size, Rgba{255, 255, 255, 200}, Rgba{colour.r, colour.g, colour.b, 0}, 0.5);
  const double r = size / 2.0;
  c.FillPolygon(StarPoints(r, r, r - 1, r * 0.16, 4, 0), Lighter(colour, 0.5));
  // Turned by an eighth of a circle, the short white rays fall between the four long ones.
  c.FillPolygon(StarPoints(r, r, r * 0.5, r * 0.1, 4, std::numbers::pi / 4), kWhite);
  return c;
}

Canvas SpritePainter::Background(int theme, int w, int h) const {
  struct Theme {
    Rgba skyTop, skyBottom, far, near, ground;
    const char* sky;  // sun or moon
    const char* props[3];
  };
  // A theme number finds its row by position, so reordering rows or changing their number alters
  // the pictures of existing themes.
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
  // Numbers past the table reuse its rows with the hills moved. Theme 7 takes row 1, and the
  // whole-number division 7 / 6 gives 1, so shift is 1.7; themes 0 to 5 have no shift.
  const Theme& t = kThemes[static_cast<std::size_t>(theme) % kThemes.size()];
  const double shift = (theme / static_cast<int>(kThemes.size())) * 1.7;
  Canvas c(w, h);
  c.FillAll(VerticalGradient(t.skyTop, t.skyBottom, 0, h * 0.7));
  // Emoji sizes are meant for a height of 540: at 1080 the sky emoji's box of 110 becomes 220.
  const double u = h / 540.0;
  c.DrawFitted(glyphs_.Emoji(t.sky), w * 0.78, h * 0.08, 110 * u, 110 * u);
  // Layers go from far to near, each covering all below its crest. The crests never cross,
  // whatever the shift: far stays within 0.56 to 0.68 of the height, near within 0.70 to 0.78, and
  // ground starts at 0.845 or lower, so a strip of each remains visible.
  c.Fill(Hills(h * 0.62, h * 0.06, w * 0.55, 0.7 + shift), t.far, 0, 0, w, h);
  c.Fill(Hills(h * 0.74, h * 0.04, w * 0.8, 2.1 + shift), t.near, 0, 0, w, h);
  c.Fill(Hills(h * 0.86, h * 0.015, w * 0.3, shift), t.ground, 0, 0, w, h);
  // Fractions of the width and height, marking the point where a prop stands.
  const std::array<Point, 6> spots{
      {{0.08, 0.58}, {0.22, 0.66}, {0.40, 0.60}, {0.62, 0.70}, {0.86, 0.62}, {0.95, 0.75}}};
  for (std::size_t i = 0; i < spots.size(); ++i) {
    const double size = (i % 2 ? 54 : 72) * u;
    const Canvas glyph = glyphs_.Emoji(t.props[(i + static_cast<std::size_t>(theme)) % 3]);
    // The prop is centred on its spot and stands on it. At 960 x 540 the first spot is (76.8,
    // 313.2), so a 72 px box starts at (40.8, 241.2) and its bottom edge is at 313.2.
    c.DrawFitted(glyph, spots[i].x * w - size / 2, spots[i].y * h - size, size, size, 0.95);
  }
  return c;
}

}  // namespace artgen
