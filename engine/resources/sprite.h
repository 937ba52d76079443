#pragma once

#include <memory>
#include <string>

#include "engine/math/rect.h"
#include "engine/math/vector2.h"
#include "engine/resources/texture.h"

namespace engine {

// Nine-slice borders in the sprite's pixels: the strips that keep their size when the sprite is
// stretched (all zero for a plain sprite).
struct SpriteBorder {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return left <= 0 && top <= 0 && right <= 0 && bottom <= 0; }
};

// A named rectangle of a texture. `rect` is in the texture's pixels with the origin at the
// image's top-left corner, as an atlas lists it.
class Sprite {
 public:
  Sprite(std::string name, std::shared_ptr<Texture> texture, Rect rect, std::string atlas = {})
      : name_(std::move(name)), atlas_(std::move(atlas)), texture_(std::move(texture)), rect_(rect) {}

  const std::string& name() const { return name_; }
  // The atlas path ("atlas/pet") or empty for a sprite that is a whole texture.
  const std::string& atlas() const { return atlas_; }
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  Rect rect() const { return rect_; }
  // The native size in pixels.
  Vector2 size() const { return rect_.size(); }
  // `rect` in 0..1 texture units, top-left origin.
  Rect uv() const;
  const SpriteBorder& border() const { return border_; }
  void SetBorder(SpriteBorder border) { border_ = border; }

  // A sprite covering a whole texture.
  static std::shared_ptr<Sprite> Whole(std::shared_ptr<Texture> texture);

 private:
  std::string name_;
  std::string atlas_;
  std::shared_ptr<Texture> texture_;
  Rect rect_;
  SpriteBorder border_;
};

}  // namespace engine
