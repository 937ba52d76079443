#pragma once

#include <memory>

#include "engine/resources/sprite.h"
#include "engine/ui/graphic.h"

namespace engine {

// A sprite tinted by the colour; without a sprite, a plain rectangle of the colour.
// Sliced: the sprite's nine-slice border (from its atlas, or set here) keeps the corners at
// their size and stretches the edges along one direction only. Tiled: the sprite repeats at its
// size over the rectangle. With a gradient, the colour tints the top and `gradientBottom` the
// bottom (its alpha scaled by the colour's, so a fade fades both).
class Image : public Graphic {
 public:
  enum class Type { Simple = 0, Filled = 1, Sliced = 2, Tiled = 3 };
  enum class FillMethod { Horizontal = 0, Vertical = 1 };
  // Horizontal: 0 fills from the left edge, 1 from the right; vertical: 0 bottom, 1 top.
  enum class FillOrigin { Start = 0, End = 1 };

  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }

  Type type() const { return type_; }
  void SetType(Type type) { type_ = type; }
  FillMethod fillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod method) { fillMethod_ = method; }
  FillOrigin fillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(FillOrigin origin) { fillOrigin_ = origin; }
  // 0..1 of the rectangle shown when filled; the shown part is cropped, never squashed.
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount);
  bool preserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool on) { preserveAspect_ = on; }

  // The border used when sliced: the one set here, else the sprite's.
  SpriteBorder sliceBorder() const;
  void SetSliceBorder(SpriteBorder border);
  // Canvas units per sprite pixel for the corners of a sliced image and the tiles of a tiled one.
  float sliceScale() const { return sliceScale_; }
  void SetSliceScale(float scale) { sliceScale_ = scale; }
  bool fillCenter() const { return fillCenter_; }
  void SetFillCenter(bool on) { fillCenter_ = on; }

  bool gradient() const { return gradient_; }
  Color gradientBottom() const { return gradientBottom_; }
  void SetGradient(Color bottom) {
    gradient_ = true;
    gradientBottom_ = bottom;
  }
  void ClearGradient() { gradient_ = false; }

  // Sizes the rectangle to the sprite's pixel size.
  void SetNativeSize();

  void Populate(const DrawContext& context, DrawList& list) const override;
  float preferredWidth() const override;
  float preferredHeight() const override;
  void Fields(FieldVisitor& v) override;

 private:
  Color BottomTint() const;
  void PopulateSliced(const DrawContext& context, DrawList& list, Rect r, Rect uv) const;
  void PopulateTiled(const DrawContext& context, DrawList& list, Rect r, Rect uv) const;
  // A quad of the part [y0, y1] of the rectangle `whole`, tinted along the gradient.
  void AddBand(const DrawContext& context, DrawList& list, Rect part, Rect uv, const Rect& whole) const;

  std::shared_ptr<Sprite> sprite_;
  Type type_ = Type::Simple;
  FillMethod fillMethod_ = FillMethod::Horizontal;
  FillOrigin fillOrigin_ = FillOrigin::Start;
  float fillAmount_ = 1;
  bool preserveAspect_ = false;
  // -1 on a side: the sprite's own border.
  float borderLeft_ = -1, borderTop_ = -1, borderRight_ = -1, borderBottom_ = -1;
  float sliceScale_ = 1;
  bool fillCenter_ = true;
  bool gradient_ = false;
  Color gradientBottom_ = Color::white();
};

}  // namespace engine
