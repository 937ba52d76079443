#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SDL_Surface;

namespace artgen {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// "#rrggbb" or "#rrggbbaa"; black for anything else.
Rgba ParseColor(const std::string& hex);
Rgba Mix(Rgba a, Rgba b, double t);

struct Point {
  double x = 0, y = 0;
};

// Signed distance of a pixel centre to a shape's edge (negative inside), in pixels.
using Shape = std::function<double(double x, double y)>;
using Paint = std::function<Rgba(double x, double y)>;

Shape RoundRect(double x, double y, double w, double h, double radius);
Shape Circle(double cx, double cy, double radius);
Shape Ring(double cx, double cy, double radius, double thickness);
Shape Capsule(Point a, Point b, double radius);

// An RGBA image with straight alpha, drawn with anti-aliased shapes. Everything is
// deterministic arithmetic, so a sprite is the same pixels on every build.
class Canvas {
 public:
  Canvas() = default;
  Canvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }

  Rgba At(int x, int y) const;
  void Set(int x, int y, Rgba c);

  // Draws `paint` over the canvas where `shape` covers it; bbox limits the work.
  void Fill(const Shape& shape, const Paint& paint, int x0, int y0, int x1, int y1);
  void Fill(const Shape& shape, Rgba color, int x0, int y0, int x1, int y1);
  void FillAll(const Paint& paint);
  // Polygon filled with 4 x 4 samples per pixel (even-odd rule).
  void FillPolygon(const std::vector<Point>& points, Rgba color);

  // Draws `src` scaled (bilinear) into the rectangle (x, y, w, h), alpha over; `opacity` 0..1.
  void Draw(const Canvas& src, double x, double y, double w, double h, double opacity = 1.0);
  // Draws `src` scaled to fit in the box, centred, keeping its aspect.
  void DrawFitted(const Canvas& src, double x, double y, double w, double h, double opacity = 1.0);
  // The same image drawn darkened and offset: a soft drop shadow under `src`.
  void DrawShadow(const Canvas& src, double x, double y, double w, double h, double opacity);

  static Canvas FromSurface(SDL_Surface* surface);
  // PNG through SDL_image; false with `error` set on failure.
  bool SavePng(const std::string& path, std::string* error) const;

  const std::vector<Rgba>& pixels() const { return pixels_; }

 private:
  void Blend(int x, int y, Rgba c, double coverage);

  int width_ = 0;
  int height_ = 0;
  std::vector<Rgba> pixels_;
};

}  // namespace artgen
