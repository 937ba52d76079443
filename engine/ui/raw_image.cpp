/*
 * Draws a texture as one quad. Cover trimming is worked out anew in each Populate, so uvRect_
 * keeps the value that was set and a resized rectangle needs no update.
 */
#include "engine/ui/raw_image.h"

#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/resources/texture.h"

namespace engine {

void RawImage::SetNativeSize() {
  if (!texture_) return;
  auto& t = rectTransform();
  t.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, static_cast<float>(texture_->width()));
  t.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, static_cast<float>(texture_->height()));
}

void RawImage::Populate(const DrawContext& context, DrawList& list) const {
  const Rect rect = rectTransform().rect();
  Rect uv = uvRect_;
  // A zero size on either side would end up as a divisor in the ratios below, so such a quad keeps
  // its UVs untrimmed.
  if (cover_ && texture_ && texture_->width() > 0 && texture_->height() > 0 && rect.width > 0 && rect.height > 0 &&
      uv.width > 0 && uv.height > 0) {
    // Both ratios are width over height. A 200 x 100 texture in a 100 x 100 rectangle gives shown
    // 2 and wanted 1, so w is 0.5 and x starts at 0.25.
    const float shown = uv.width * static_cast<float>(texture_->width()) / (uv.height * static_cast<float>(texture_->height()));
    const float wanted = rect.width / rect.height;
    if (wanted > shown) {
      const float h = uv.height * shown / wanted;  // a wider rectangle: rows cut above and below
      uv = {uv.x, uv.y + (uv.height - h) / 2, uv.width, h};
    } else {
      const float w = uv.width * wanted / shown;  // a narrower one: columns cut left and right
      uv = {uv.x + (uv.width - w) / 2, uv.y, w, uv.height};
    }
  }
  AddQuad(context, list, rect, uv, texture_.get(), color_);
}

void RawImage::Fields(FieldVisitor& v) {
  Graphic::Fields(v);
  v.Field("texture", texture_);
  Vector2 uvMin = uvRect_.min(), uvSize = uvRect_.size();
  v.Field("uvMin", uvMin);
  v.Field("uvSize", uvSize);
  v.Field("cover", cover_);
  // The visitor sees the rectangle as two vectors, so it is put together again only when reading.
  if (v.reading()) uvRect_ = {uvMin.x, uvMin.y, uvSize.x, uvSize.y};
}

}  // namespace engine
