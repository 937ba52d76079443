#pragma once

#include <array>
#include <string>
#include <variant>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"

namespace engine {

class Texture;

// A textured, tinted quad in window pixels (origin bottom left). Corners: 0 bottom left,
// 1 top left, 2 top right, 3 bottom right of the source rectangle (a mirrored or rotated
// object keeps that numbering). Without a texture the quad is filled with `color`. With
// `gradient` set, `color` tints the top edge (corners 1, 2) and `bottomColor` the bottom edge
// (corners 0, 3), blended in between.
struct DrawQuad {
  std::array<Vector2, 4> corners;
  const Texture* texture = nullptr;
  Rect uv{0, 0, 1, 1};  // in 0..1 texture units, top-left origin
  Color color;
  bool gradient = false;
  Color bottomColor;
  bool clipped = false;  // when set, only the part inside `clip` (window pixels) shows
  Rect clip;
};

// One laid-out line of text. `origin` is the top-left corner of the line box in window pixels;
// `pixelSize` the font size on screen; `rotation` the degrees about the origin,
// counter-clockwise; `scaleX` is -1 for a mirrored line. With `outlineWidth` > 0 the glyphs are
// drawn first widened by that many pixels in `outlineColor`, then in `color` over it.
struct DrawTextLine {
  std::string text;  // UTF-8
  Vector2 origin;
  float pixelSize = 0;
  float rotation = 0;
  float scaleX = 1;
  Color color;
  float outlineWidth = 0;
  Color outlineColor = Color::black();
  bool clipped = false;
  Rect clip;
};

using DrawCommand = std::variant<DrawQuad, DrawTextLine>;

// Everything drawn in one frame, back to front.
struct DrawList {
  Color clearColor = Color::black();
  int width = 0;  // window pixels
  int height = 0;
  std::vector<DrawCommand> commands;

  void Clear() { commands.clear(); }
};

}  // namespace engine
