#pragma once

// Small paints and shapes the sprite painter's files share.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "tools/artgen/canvas.h"

namespace artgen {

inline constexpr Rgba kWhite{255, 255, 255, 255};

inline Rgba Darker(Rgba c, double t) { return Mix(c, Rgba{0, 0, 0, c.a}, t); }
inline Rgba Lighter(Rgba c, double t) { return Mix(c, Rgba{255, 255, 255, c.a}, t); }

inline Paint VerticalGradient(Rgba top, Rgba bottom, double y0, double y1) {
  return [=](double, double y) { return Mix(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.0, 1.0)); };
}

// The area below a wavy horizon; the distance is vertical, which is close enough for gentle hills.
inline Shape Hills(double base, double amplitude, double wavelength, double phase) {
  return [=](double x, double y) {
    const double horizon = base - amplitude * std::sin(2 * std::numbers::pi * x / wavelength + phase);
    return horizon - y;
  };
}

inline std::vector<Point> StarPoints(double cx, double cy, double outer, double inner, int points, double turn) {
  std::vector<Point> out;
  for (int i = 0; i < points * 2; ++i) {
    const double r = (i % 2 == 0) ? outer : inner;
    const double a = turn + i * std::numbers::pi / points - std::numbers::pi / 2;
    out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return out;
}

}  // namespace artgen
