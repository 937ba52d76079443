/*
 * Draws a texture as one tinted quad over the object's rectangle, with uvRect_ choosing the part
 * shown.
 */
#include "engine/ui/raw_image.h"

#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/resources/texture.h"

namespace engine {

void RawImage::SetNativeSize() {
  // Without a texture the current size stays.
  if (!texture_) return;
  auto& t = rectTransform();
  t.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, static_cast<float>(texture_->width()));
  t.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, static_cast<float>(texture_->height()));
}

void RawImage::Populate(const DrawContext& context, DrawList& list) const {
  AddQuad(context, list, rectTransform().rect(), uvRect_, texture_.get(), color_);
}

void RawImage::Fields(FieldVisitor& v) {
  Graphic::Fields(v);
  v.Field("texture", texture_);
  // The rectangle is visited as two vectors held in locals, so it must be put together again after
  // reading.
  Vector2 uvMin = uvRect_.min(), uvSize = uvRect_.size();
  v.Field("uvMin", uvMin);
  v.Field("uvSize", uvSize);
  if (v.reading()) uvRect_ = {uvMin.x, uvMin.y, uvSize.x, uvSize.y};
}

}  // namespace engine
