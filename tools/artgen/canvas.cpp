/*
 * Rasterises shapes and scaled images into a buffer of straight-alpha pixels, and converts that
 * buffer from and to SDL surfaces. The shape functions return closures that give a signed
 * distance; Fill samples one at each pixel centre, turns the distance into coverage and passes it
 * with the paint's colour to Blend, where the compositing is done. Draw resamples another canvas
 * and ends in the same Blend, while DrawFitted and DrawShadow only prepare a call to Draw. Pixels
 * lie row by row, and writes outside the canvas are dropped.
 */
#include "tools/artgen/canvas.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>

namespace artgen {
namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Rounds before clamping, so 127.5 becomes 128 and a value slightly outside 0..255 does not wrap
// round.
std::uint8_t ToByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

Rgba ParseColor(const std::string& hex) {
  if ((hex.size() != 7 && hex.size() != 9) || hex[0] != '#') return {};
  std::uint8_t v[4] = {0, 0, 0, 255};
  // Each step reads the two digits after position i. "#ff8000" gives 255, 128 and 0 at i = 0, 2
  // and 4 and then stops, leaving v[3] at its opaque 255; nine characters allow one more step,
  // which sets the alpha.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = Hex(hex[i + 1]);
    const int lo = Hex(hex[i + 2]);
    if (hi < 0 || lo < 0) return {};
    v[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return {v[0], v[1], v[2], v[3]};
}

// Interpolates each channel, alpha included, on its own: t = 0 gives a and t = 1 gives b. A t
// outside that range extrapolates until ToByte clamps it.
Rgba Mix(Rgba a, Rgba b, double t) {
  return {ToByte(a.r + (b.r - a.r) * t), ToByte(a.g + (b.g - a.g) * t), ToByte(a.b + (b.b - a.b) * t),
          ToByte(a.a + (b.a - a.a) * t)};
}

// Measures the distance to a box smaller by the radius on each side, then takes the radius off,
// which rounds the corners. For a 20 x 10 box with radius 3 the half sizes are 7 and 2; at the
// centre qx = -7 and qy = -2, so the result is -2 - 3 = -5, the distance to the top edge.
Shape RoundRect(double x, double y, double w, double h, double radius) {
  const double cx = x + w / 2, cy = y + h / 2;
  const double hx = w / 2 - radius, hy = h / 2 - radius;
  return [=](double px, double py) {
    const double qx = std::abs(px - cx) - hx;
    const double qy = std::abs(py - cy) - hy;
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
  };
}

Shape Circle(double cx, double cy, double radius) {
  return [=](double px, double py) { return std::hypot(px - cx, py - cy) - radius; };
}

Shape Ring(double cx, double cy, double radius, double thickness) {
  return [=](double px, double py) { return std::abs(std::hypot(px - cx, py - cy) - radius) - thickness / 2; };
}

Shape Capsule(Point a, Point b, double radius) {
  return [=](double px, double py) {
    const double bx = b.x - a.x, by = b.y - a.y;
    const double len2 = bx * bx + by * by;
    // The nearest point on the segment, as a fraction from a to b. When both ends coincide len2 is
    // 0, and t = 0 turns the capsule into a circle without a division by zero.
    const double t = len2 > 0 ? std::clamp(((px - a.x) * bx + (py - a.y) * by) / len2, 0.0, 1.0) : 0;
    return std::hypot(px - a.x - bx * t, py - a.y - by * t) - radius;
  };
}

// Negative sizes become 0, giving an empty canvas. The clear colour is spelled out because a
// default Rgba is opaque black.
Canvas::Canvas(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * height_, Rgba{0, 0, 0, 0}) {}

Rgba Canvas::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void Canvas::Set(int x, int y, Rgba c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * width_ + x] = c;
}

// Source-over for straight alpha: channels are weighted by their alpha and divided by the
// resulting alpha. White at coverage 0.5 over a clear pixel stays white with alpha 128; over
// opaque black it gives an opaque 128 grey.
void Canvas::Blend(int x, int y, Rgba c, double coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
  Rgba& d = pixels_[static_cast<std::size_t>(y) * width_ + x];
  const double sa = c.a / 255.0 * std::min(coverage, 1.0);
  const double da = d.a / 255.0;
  const double oa = sa + da * (1 - sa);
  // With both sides fully transparent there is no colour to compute, and the division below would
  // be by zero.
  if (oa <= 0) return;
  auto channel = [&](std::uint8_t s, std::uint8_t t) { return ToByte((s * sa + t * da * (1 - sa)) / oa); };
  d = {channel(c.r, d.r), channel(c.g, d.g), channel(c.b, d.b), ToByte(oa * 255)};
}

void Canvas::Fill(const Shape& shape, const Paint& paint, int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width_);
  y1 = std::min(y1, height_);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // A one-pixel ramp across the edge: distance -0.5 or less is full coverage, 0 is half, 0.5
      // or more is none.
      const double coverage = std::clamp(0.5 - shape(px, py), 0.0, 1.0);
      if (coverage > 0) Blend(x, y, paint(px, py), coverage);
    }
  }
}

void Canvas::Fill(const Shape& shape, Rgba color, int x0, int y0, int x1, int y1) {
  Fill(
      shape, [color](double, double) { return color; }, x0, y0, x1, y1);
}

// Blends instead of overwriting, so a translucent paint leaves earlier drawing visible.
void Canvas::FillAll(const Paint& paint) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) Blend(x, y, paint(x + 0.5, y + 0.5), 1.0);
  }
}

void Canvas::FillPolygon(const std::vector<Point>& points, Rgba color) {
  if (points.size() < 3) return;
  double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
  for (const Point& p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  auto inside = [&](double px, double py) {
    bool in = false;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      const Point& a = points[i];
      const Point& b = points[j];
      // Comparing with > on both ends counts a vertex shared by two edges once, and skips
      // horizontal edges, whose height would be a zero divisor.
      if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
  };
  for (int y = static_cast<int>(std::floor(minY)); y <= static_cast<int>(std::ceil(maxY)); ++y) {
    for (int x = static_cast<int>(std::floor(minX)); x <= static_cast<int>(std::ceil(maxX)); ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
      }
      // The box is not clipped to the canvas; Blend drops the pixels outside. With 4 of 16 samples
      // inside, the coverage is 0.25.
      Blend(x, y, color, hits / 16.0);
    }
  }
}

void Canvas::Draw(const Canvas& src, double x, double y, double w, double h, double opacity) {
  if (src.empty() || w <= 0 || h <= 0) return;
  const int x0 = std::max(0, static_cast<int>(std::floor(x)));
  const int y0 = std::max(0, static_cast<int>(std::floor(y)));
  const int x1 = std::min(width_, static_cast<int>(std::ceil(x + w)));
  const int y1 = std::min(height_, static_cast<int>(std::ceil(y + h)));
  const double sx = src.width_ / w, sy = src.height_ / h;
  // Premultiplied bilinear sampling, so transparent edges do not bleed dark fringes.
  for (int py = y0; py < y1; ++py) {
    for (int px = x0; px < x1; ++px) {
      // Maps the centre of a target pixel back to source pixel indices. For 2 source pixels drawn
      // 4 wide at x = 0, px = 0 gives u = -0.25 and px = 3 gives 1.25. Unscaled at a whole
      // position, u is an exact index and the pixel is copied without blur.
      const double u = (px + 0.5 - x) * sx - 0.5;
      const double v = (py + 0.5 - y) * sy - 0.5;
      if (u < -0.5 || v < -0.5 || u > src.width_ - 0.5 || v > src.height_ - 0.5) continue;
      const int iu = static_cast<int>(std::floor(u)), iv = static_cast<int>(std::floor(v));
      const double fu = u - iu, fv = v - iv;
      double acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        // Bit 0 of k picks the left or right neighbour and bit 1 the upper or lower; clamping
        // repeats the border pixels where a neighbour would fall outside.
        const int cx = std::clamp(iu + (k & 1), 0, src.width_ - 1);
        const int cy = std::clamp(iv + (k >> 1), 0, src.height_ - 1);
        const double wgt = ((k & 1) ? fu : 1 - fu) * ((k >> 1) ? fv : 1 - fv);
        const Rgba c = src.pixels_[static_cast<std::size_t>(cy) * src.width_ + cx];
        const double a = c.a / 255.0 * wgt;
        acc[0] += c.r * a;
        acc[1] += c.g * a;
        acc[2] += c.b * a;
        acc[3] += a;
      }
      if (acc[3] <= 0) continue;
      // Dividing by the summed alpha restores the straight colour. The alpha itself travels as
      // coverage, which avoids rounding it to a byte first.
      Blend(px, py, {ToByte(acc[0] / acc[3]), ToByte(acc[1] / acc[3]), ToByte(acc[2] / acc[3]), 255}, acc[3] * opacity);
    }
  }
}

void Canvas::DrawFitted(const Canvas& src, double x, double y, double w, double h, double opacity) {
  if (src.empty()) return;
  // The smaller ratio makes both sides fit, and small images are enlarged too. A 100 x 50 image in
  // a 60 x 60 box gets scale 0.6, is drawn 60 x 30 and starts 15 pixels down.
  const double scale = std::min(w / src.width_, h / src.height_);
  const double dw = src.width_ * scale, dh = src.height_ * scale;
  Draw(src, x + (w - dw) / 2, y + (h - dh) / 2, dw, dh, opacity);
}

void Canvas::DrawShadow(const Canvas& src, double x, double y, double w, double h, double opacity) {
  Canvas dark = src;
  // Only the colour goes black; the alpha keeps the silhouette. There is no blur or offset here,
  // so callers shift x and y themselves.
  for (Rgba& p : dark.pixels_) p = {0, 0, 0, p.a};
  DrawFitted(dark, x, y, w, h, opacity);
}

// Copies the pixels and leaves the given surface for the caller to free. A null surface or a
// failed conversion gives an empty canvas, which callers can test for.
Canvas Canvas::FromSurface(SDL_Surface* surface) {
  if (!surface) return {};
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  if (!rgba) return {};
  Canvas out(rgba->w, rgba->h);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y) {
    // Rows are found through pitch, since SDL may pad them beyond width * 4 bytes.
    const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
    for (int x = 0; x < rgba->w; ++x) {
      out.Set(x, y, {row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]});
    }
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return out;
}

bool Canvas::SavePng(const std::string& path, std::string* error) const {
  // The surface borrows pixels_ without a copy, which relies on Rgba being four tightly packed
  // bytes in r, g, b, a order. Freeing it leaves the borrowed pixels alone.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Rgba*>(pixels_.data()), width_, height_, 32,
                                                            width_ * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    if (error) *error = SDL_GetError();
    return false;
  }
  const int rc = IMG_SavePNG(surface, path.c_str());
  SDL_FreeSurface(surface);
  if (rc != 0) {
    if (error) *error = std::string("cannot write ") + path + ": " + IMG_GetError();
    return false;
  }
  return true;
}

}  // namespace artgen
