#pragma once

#include <memory>

#include "engine/ui/graphic.h"

namespace engine {

class Sprite;

// A sprite tinted by the colour; without a sprite, a plain rectangle of the colour.
class Image : public Graphic {
 public:
  enum class Type { Simple = 0, Filled = 1 };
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

  // Sizes the rectangle to the sprite's pixel size.
  void SetNativeSize();

  void Populate(const DrawContext& context, DrawList& list) const override;
  float preferredWidth() const override;
  float preferredHeight() const override;
  void Fields(FieldVisitor& v) override;

 private:
  std::shared_ptr<Sprite> sprite_;
  Type type_ = Type::Simple;
  FillMethod fillMethod_ = FillMethod::Horizontal;
  FillOrigin fillOrigin_ = FillOrigin::Start;
  float fillAmount_ = 1;
  bool preserveAspect_ = false;
};

}  // namespace engine
