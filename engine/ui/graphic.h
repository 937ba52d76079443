#pragma once

#include "engine/core/component.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"

namespace engine {

class RectTransform;
struct DrawList;

// Where a graphic is drawn: the clip rectangle in window pixels from the masks above it.
// `alpha` scales every colour drawn (the canvas groups above it).
struct DrawContext {
  bool clipped = false;
  Rect clip;
  float alpha = 1;
};

// Anything drawn on a canvas: a colour with alpha and a flag saying whether it takes
// pointer hits. A graphic with alpha 0 and the flag on still blocks the pointer.
class Graphic : public Component {
 public:
  Color color() const { return color_; }
  virtual void SetColor(Color color) { color_ = color; }
  float alpha() const { return color_.a; }
  void SetAlpha(float alpha) { SetColor(color_.WithAlpha(alpha)); }

  bool raycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool on) { raycastTarget_ = on; }

  RectTransform& rectTransform() const;

  // Whether a screen point falls on the graphic's rectangle.
  virtual bool ContainsScreenPoint(Vector2 screen) const;
  // Appends the draw commands of this graphic.
  virtual void Populate(const DrawContext& context, DrawList& list) const = 0;

  // The size the content wants (layout, size-to-content); -1 when it has no opinion.
  virtual float preferredWidth() const { return -1; }
  virtual float preferredHeight() const { return -1; }

  void Fields(FieldVisitor& v) override;

 protected:
  // Appends a quad over the local rectangle `local` (in the object's units).
  void AddQuad(const DrawContext& context, DrawList& list, Rect local, Rect uv, const class Texture* texture,
               Color color) const;
  // The same with `top` along the upper edge and `bottom` along the lower one.
  void AddQuad(const DrawContext& context, DrawList& list, Rect local, Rect uv, const class Texture* texture, Color top,
               Color bottom) const;

  Color color_ = Color::white();
  bool raycastTarget_ = true;
};

}  // namespace engine
