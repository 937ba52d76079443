#include "engine/ui/image.h"

#include <algorithm>

#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/resources/sprite.h"

namespace engine {

void Image::SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

void Image::SetNativeSize() {
  if (!sprite_) return;
  auto& t = rectTransform();
  t.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, sprite_->size().x);
  t.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, sprite_->size().y);
}

float Image::preferredWidth() const { return sprite_ ? sprite_->size().x : 0; }
float Image::preferredHeight() const { return sprite_ ? sprite_->size().y : 0; }

void Image::Populate(const DrawContext& context, DrawList& list) const {
  Rect r = rectTransform().rect();
  Rect uv = sprite_ ? sprite_->uv() : Rect{0, 0, 1, 1};
  if (preserveAspect_ && sprite_ && sprite_->size().x > 0 && sprite_->size().y > 0) {
    const float aspect = sprite_->size().x / sprite_->size().y;
    if (r.width / std::max(r.height, 1e-6f) > aspect) {
      const float w = r.height * aspect;
      r.x += (r.width - w) / 2;
      r.width = w;
    } else {
      const float h = r.width / aspect;
      r.y += (r.height - h) / 2;
      r.height = h;
    }
  }
  if (type_ == Type::Filled) {
    const float f = fillAmount_;
    if (f <= 0) return;
    if (fillMethod_ == FillMethod::Horizontal) {
      const float cut = r.width * (1 - f);
      const float uvCut = uv.width * (1 - f);
      if (fillOrigin_ == FillOrigin::Start) {
        r.width -= cut;
        uv.width -= uvCut;
      } else {
        r.x += cut;
        r.width -= cut;
        uv.x += uvCut;
        uv.width -= uvCut;
      }
    } else {
      // uv runs top-down, the rectangle bottom-up.
      const float cut = r.height * (1 - f);
      const float uvCut = uv.height * (1 - f);
      if (fillOrigin_ == FillOrigin::Start) {
        r.height -= cut;
        uv.y += uvCut;
        uv.height -= uvCut;
      } else {
        r.y += cut;
        r.height -= cut;
        uv.height -= uvCut;
      }
    }
  }
  AddQuad(context, list, r, uv, sprite_ ? sprite_->texture().get() : nullptr, color_);
}

void Image::Fields(FieldVisitor& v) {
  Graphic::Fields(v);
  v.Field("sprite", sprite_);
  v.Field("imageType", type_);  // "type" names the component in a view
  v.Field("fillMethod", fillMethod_);
  v.Field("fillOrigin", fillOrigin_);
  v.Field("fillAmount", fillAmount_);
  v.Field("preserveAspect", preserveAspect_);
  if (v.reading()) fillAmount_ = std::clamp(fillAmount_, 0.0f, 1.0f);
}

}  // namespace engine
