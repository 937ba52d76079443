/*
 * Draws interface pieces by stacking filled shapes on a canvas, back to front, so each later fill
 * covers the earlier ones. A shape is a function from a point to its signed distance, negative
 * inside, which lets shapes be joined, cut or repeated with plain min and max. The local helpers
 * build such functions, and the painter's methods pair them with a flat colour, a vertical
 * gradient or a colour computed per pixel. Sizes are mostly fixed pixel margins, so a change to
 * one layer's inset usually has to be matched in the layers around it.
 */
#include "tools/artgen/sprite_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "tools/artgen/paint_helpers.h"

// The kit's finer pieces: pressed and round buttons, insets, badges, ice, glows, shadows,
// patterns and the logo.
namespace artgen {

namespace {

// The distance to the nearest copy of `shape` repeated every `period` pixels both ways, so a
// motif that crosses an edge comes back on the other side.
Shape Periodic(const Shape& shape, double period) {
  // One copy on each side is enough for motifs that stay within a period of the tile. With period
  // 64 and a circle of radius 4 at x = 62, the point x = 1 is also tested at 65, which is 3 from
  // the centre, so the result is -1 and the pixel is inside.
  return [=](double x, double y) {
    double best = 1e9;
    for (int i = -1; i <= 1; ++i) {
      for (int j = -1; j <= 1; ++j) best = std::min(best, shape(x + i * period, y + j * period));
    }
    return best;
  };
}

// The smaller distance is negative when either shape contains the point. Both shapes are captured
// by value, so a caller may assign the result back to one of its inputs, as Paw does.
Shape Union(const Shape& a, const Shape& b) {
  return [=](double x, double y) { return std::min(a(x, y), b(x, y)); };
}

// A paw print: a pad and four toes around (cx, cy), `s` the pad's radius.
Shape Paw(double cx, double cy, double s, double turn) {
  // Turns an offset about the paw's centre and then moves it there. With y growing downwards, a
  // positive `turn` leans the toes to the right.
  auto at = [&](double dx, double dy) {
    const double c = std::cos(turn), n = std::sin(turn);
    return Point{cx + dx * c - dy * n, cy + dx * n + dy * c};
  };
  const Point pad = at(0, s * 0.3);
  Shape shape = Circle(pad.x, pad.y, s);
  const Point toes[4] = {at(-s * 1.15, -s * 0.75), at(-s * 0.42, -s * 1.4), at(s * 0.42, -s * 1.4),
                         at(s * 1.15, -s * 0.75)};
  for (const Point& t : toes) shape = Union(shape, Circle(t.x, t.y, s * 0.45));
  return shape;
}

// A larger `inset` draws every side inwards, so calls with the same size and different insets give
// nested shields, which is how BadgeShield gets its rim.
Shape ShieldShape(double w, double h, double inset) {
  // Flat top with rounded shoulders, sides curving to a point at the bottom.
  std::vector<Point> pts;
  const double x0 = inset, x1 = w - inset, y0 = inset, y1 = h - inset;
  const double mid = (x0 + x1) / 2;
  pts.push_back({x0, y0 + (y1 - y0) * 0.12});
  pts.push_back({mid, y0});
  pts.push_back({x1, y0 + (y1 - y0) * 0.12});
  // The right side, from shoulder to tip. Height grows evenly while the move inwards grows with t
  // squared: at t = 0.5 the side is at 56% of the height but only a quarter of the way to the
  // middle.
  for (int i = 0; i <= 16; ++i) {
    const double t = i / 16.0;
    pts.push_back({x1 - (x1 - mid) * t * t, y0 + (y1 - y0) * (0.12 + 0.88 * t)});
  }
  // The left side mirrors it on the way back up. It leaves out t = 1 and t = 0, because the tip
  // and the left shoulder are already in the list.
  for (int i = 15; i >= 1; --i) {
    const double t = i / 16.0;
    pts.push_back({x0 + (mid - x0) * t * t, y0 + (y1 - y0) * (0.12 + 0.88 * t)});
  }
  return [pts](double x, double y) {
    // Signed distance to a polygon: the nearest edge, negative inside (even-odd crossings).
    double best = 1e9;
    bool inside = false;
    // `j` trails `i` and starts at the last point, so the edge that closes the outline is tested
    // too.
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const Point a = pts[j], b = pts[i];
      const double ex = b.x - a.x, ey = b.y - a.y;
      // Projects the point onto the edge; clamping to 0..1 makes a point beyond either end measure
      // to that end and not to the endless line.
      const double t = std::clamp(((x - a.x) * ex + (y - a.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
      best = std::min(best, std::hypot(x - a.x - ex * t, y - a.y - ey * t));
      // The first test holds only when the edge's ends lie on different sides of y, so `ey` is not
      // zero when the second one divides by it.
      if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * ex / ey) inside = !inside;
    }
    return inside ? -best : best;
  };
}

}  // namespace

// Lip and face both start at y = 4 and the face is one pixel shorter, so just a sliver of the dark
// lip shows below. The gradient runs from dark to light downwards, the reverse of RoundButton's,
// which makes the face look sunk.
Canvas SpritePainter::ButtonPressed(int w, int h, Rgba fill) const {
  Canvas c(w, h);
  const double radius = std::min(h / 2.0 - 2, 24.0);
  const Rgba face = Darker(fill, 0.12);
  c.Fill(RoundRect(1, 4, w - 2, h - 5, radius), Darker(fill, 0.4), 0, 0, w, h);
  c.Fill(RoundRect(1, 4, w - 2, h - 6, radius), VerticalGradient(Darker(face, 0.1), Lighter(face, 0.1), 4, h - 2), 0, 0,
         w, h);
  c.Fill(RoundRect(6, 7, w - 12, (h - 5) * 0.3, radius * 0.6), Rgba{255, 255, 255, 30}, 0, 0, w, h);
  return c;
}

Canvas SpritePainter::RoundButton(int size, Rgba fill, bool pressed) const {
  Canvas c(size, size);
  const double r = size / 2.0 - 2;
  // How far the face's centre sits above the base's. At size 64 the base is centred at y = 34; the
  // white disc is centred at 30 when up, showing 5 pixels of base below, and at 33 when pressed,
  // showing 2.
  const double lip = pressed ? 1 : 4;
  c.Fill(Circle(size / 2.0, size / 2.0 + 2, r), Darker(fill, 0.4), 0, 0, size, size);
  const Rgba face = pressed ? Darker(fill, 0.12) : fill;
  c.Fill(Circle(size / 2.0, size / 2.0 + 2 - lip, r - 1), kWhite, 0, 0, size, size);
  // Four pixels smaller in radius than the white disc below it, which leaves the rim.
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
  // Leaves two pixels of the darker edge at the top and sides, and one at the bottom.
  c.Fill(RoundRect(2, 2, w - 4, h - 3, radius - 2), fill, 0, 0, w, h);
  // The top lies in the shadow of the panel's rim.
  const Shape inner = RoundRect(2, 2, w - 4, h - 3, radius - 2);
  // Black at alpha 70 on the upper edge, fading to nothing ten pixels down; at y = 7 it is 35.
  // Filling the inner shape again keeps the shade off the darker edge.
  c.Fill(
      inner,
      [=](double, double y) {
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
  // The same radius as the white disc but two pixels lower, so it shows as a crescent underneath
  // and just reaches the bottom of the canvas.
  c.Fill(Circle(r, r + 2, r - 2), Rgba{0, 0, 0, 70}, 0, 0, size, size);
  c.Fill(Circle(r, r, r - 2), kWhite, 0, 0, size, size);
  c.Fill(Circle(r, r, r - 6), VerticalGradient(Lighter(fill, 0.3), Darker(fill, 0.2), 6, size - 6), 0, 0, size, size);
  c.Fill(Circle(r, r * 0.62, r * 0.55), Rgba{255, 255, 255, 55}, 0, 0, size, size);
  return c;
}

Canvas SpritePainter::BadgeShield(int size, Rgba fill) const {
  Canvas c(size, size);
  const double s = size;
  c.Fill(ShieldShape(s, s, 2), Rgba{0, 0, 0, 70}, 0, 2, size, size);
  // Two pixels shorter than the dark shield, so the dark tip shows beneath it. The white rim is
  // what the next shield, inset by 6 instead of 2, leaves uncovered.
  c.Fill(ShieldShape(s, s - 2, 2), kWhite, 0, 0, size, size);
  c.Fill(ShieldShape(s, s - 2, 6), VerticalGradient(Lighter(fill, 0.3), Darker(fill, 0.2), 6, s - 6), 0, 0, size, size);
  c.Fill(RoundRect(s * 0.22, s * 0.14, s * 0.56, s * 0.22, s * 0.1), Rgba{255, 255, 255, 50}, 0, 0, size, size);
  return c;
}

Canvas SpritePainter::Ice(int w, int h, double radius) const {
  Canvas c(w, h);
  const Shape body = RoundRect(1, 1, w - 2, h - 2, radius);
  c.Fill(body, VerticalGradient(Rgba{214, 240, 255, 150}, Rgba{120, 190, 240, 120}, 0, h), 0, 0, w, h);
  // Diagonal streaks of frost.
  for (int i = 0; i < 4; ++i) {
    const double x = w * (0.15 + 0.22 * i);
    const Shape streak = Capsule({x, h * 0.2}, {x + w * 0.12, h * 0.05}, 2.5 + (i % 2));
    // The larger of two distances is negative only where both shapes overlap, so streaks are cut
    // off at the card's rounded outline.
    c.Fill([=](double px, double py) { return std::max(streak(px, py), body(px, py)); }, Rgba{255, 255, 255, 150}, 0, 0,
           w, h);
  }
  const Shape inner = RoundRect(5, 5, w - 10, h - 10, std::max(radius - 4, 1.0));
  // Negating `inner` swaps its inside and outside, so this keeps the part of the card outside
  // `inner`: a ring four pixels wide.
  c.Fill([=](double x, double y) { return std::max(body(x, y), -inner(x, y)); }, Rgba{235, 250, 255, 230}, 0, 0, w, h);
  return c;
}

Canvas SpritePainter::GlowFrame(int w, int h, Rgba colour, double radius, double spread) const {
  Canvas c(w, h);
  // Inset by `spread`, so the halo has faded to zero by the time it meets the canvas edge.
  // `spread` must be above zero, as it is also a divisor below.
  const Shape core = RoundRect(spread, spread, w - 2 * spread, h - 2 * spread, radius);
  c.FillAll([=](double x, double y) {
    const double d = core(x, y);
    Rgba col = colour;
    // More than four pixels inside is clear. From there the rim's alpha rises to 230 at the edge
    // (115 at d = -2), and outside it falls with the square of t, so halfway through the spread a
    // quarter of the colour's own alpha is left.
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
    // Runs from 1 at `blur` pixels inside the outline to 0 at `blur` outside, and is then eased at
    // both ends. On the outline t is 0.5 and the alpha 55, half the maximum. `blur` must be above
    // zero.
    const double t = std::clamp(0.5 - core(x, y) / (2 * blur), 0.0, 1.0);
    return Rgba{0, 0, 0, static_cast<std::uint8_t>(110 * t * t * (3 - 2 * t))};
  });
  return c;
}

Canvas SpritePainter::Vignette(int size, double strength) const {
  Canvas c(size, size);
  const double r = size / 2.0;
  c.FillAll([=](double x, double y) {
    // Scaled so that a corner is at 1 and the middle of a side at about 0.71. Everything within
    // 0.35 stays clear; at strength 1 the middle of a side gets an alpha of about 77. `strength`
    // has to stay within 0 to 1 for the alpha to fit a byte.
    const double d = std::hypot((x - r) / r, (y - r) / r) / std::sqrt(2.0);
    const double t = std::clamp((d - 0.35) / 0.65, 0.0, 1.0);
    return Rgba{20, 10, 0, static_cast<std::uint8_t>(255 * strength * t * t)};
  });
  return c;
}

// A `kind` that matches no branch gets no fill at all. Each motif must either go through
// fillPeriodic or use waves that complete whole cycles across the tile, or a seam will show.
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
          // Odd rows shift by half a spacing: at size 256, even rows start at x = 0 and odd ones
          // at 32. The even number of rows keeps the alternation going from one tile to the next.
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
        // The tips spread wider than the roots (9 against 5 pixels per step), so three blades fan
        // out. These lengths are in pixels and don't scale with `size`.
        fillPeriodic(Capsule({p.x * s + k * 5, p.y * s}, {p.x * s + k * 9, p.y * s - 16}, 2.2),
                     Rgba{214, 238, 200, 255});
      }
      fillPeriodic(Circle(p.x * s + 22, p.y * s + 14, 4), Rgba{240, 248, 230, 255});
    }
  } else if (kind == "planks") {
    // Recruit: a wooden table, boards with grain and joints.
    c.FillAll([s](double x, double y) {
      const int board = static_cast<int>(y / (s / 4));
      // The x term makes exactly three cycles across the tile, so left and right edges meet. The
      // board number shifts the phase, so the grain doesn't run on from one board to the next.
      const double grain = 0.5 + 0.5 * std::sin(x * 6 * std::numbers::pi / s + board * 1.7 + std::sin(y * 0.3) * 0.6);
      const std::uint8_t v = static_cast<std::uint8_t>(232 + 18 * grain - (board % 2) * 10);
      return Rgba{v, v, v, 255};
    });
    for (int b = 0; b < 4; ++b) {
      // Starts before the tile and ends after it, which keeps the rounded ends out of sight. The
      // seam of board 0 straddles y = 0, and its upper half comes back at the bottom.
      fillPeriodic(RoundRect(-2, b * s / 4 - 1.5, s + 4, 3, 1), Rgba{170, 160, 150, 255});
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
          const double off = (j % 2) * step / 2;
          // The brightness varies by position without randomness, so each run draws the same
          // floor. The largest value is 238 + 16 = 254, which still fits a byte.
          const std::uint8_t v = static_cast<std::uint8_t>(238 + ((i * 7 + j * 3) % 5) * 4);
          fillPeriodic(RoundRect(i * step + off + 3, j * step + 3, step - 6, step - 6, 10), Rgba{v, v, v, 255});
        }
      }
    } else {
      c.FillAll([s](double x, double y) {
        // Six ridges per tile downwards, each bent by one full sine cycle across, so both pairs of
        // edges meet.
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
  // The room between the paws, with 10 pixels to spare on each side. For a 600 by 200 logo that is
  // 320, so a text 400 wide is scaled by 0.8; a shorter one keeps its size. The lower bound of 1
  // avoids dividing by zero when the text has no width.
  const double maxW = w - 2 * (pawSize + 40);
  const double k = std::min(1.0, maxW / std::max(1, text.width()));
  c.DrawShadow(text, (w - text.width() * k) / 2 + 2, (h - 16 - text.height() * k) / 2 + 5, text.width() * k,
               text.height() * k, 0.35);
  c.Draw(text, (w - text.width() * k) / 2, (h - 16 - text.height() * k) / 2, text.width() * k, text.height() * k);
  return c;
}

}  // namespace artgen
