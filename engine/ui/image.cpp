/*
 * Draws a sprite, or a plain coloured rectangle when there is none, as one or more quads. Populate
 * picks the path: sliced and tiled sprites go to their own methods, and the rest is fitted to the
 * aspect, cut to the fill amount and drawn as a single piece. The paths all end in AddBand, which
 * drops empty pieces and gives each piece its share of the vertical gradient, so an image cut into
 * pieces shades as one. Rectangles run bottom-up and uv runs top-down, so vertical cuts work on
 * opposite ends of the two.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/resources/sprite.h"

namespace engine {

namespace {

Color Lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Tiles beyond this many grow so the whole rectangle still takes this many quads at most.
constexpr int kMaxTiles = 1024;

}  // namespace

void Image::SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

SpriteBorder Image::sliceBorder() const {
  SpriteBorder b = sprite_ ? sprite_->border() : SpriteBorder{};
  // Each side is overridden on its own: a negative value keeps the sprite's border, while 0
  // removes it.
  if (borderLeft_ >= 0) b.left = borderLeft_;
  if (borderTop_ >= 0) b.top = borderTop_;
  if (borderRight_ >= 0) b.right = borderRight_;
  if (borderBottom_ >= 0) b.bottom = borderBottom_;
  return b;
}

void Image::SetSliceBorder(SpriteBorder border) {
  borderLeft_ = border.left;
  borderTop_ = border.top;
  borderRight_ = border.right;
  borderBottom_ = border.bottom;
}

Color Image::BottomTint() const {
  if (!gradient_) return color_;
  // Scaling by the main colour's alpha lets SetAlpha fade both ends of the gradient together.
  return gradientBottom_.WithAlpha(gradientBottom_.a * color_.a);
}

void Image::AddBand(const DrawContext& context, DrawList& list, Rect part, Rect uv, const Rect& whole) const {
  if (part.width <= 0 || part.height <= 0) return;
  const Texture* texture = sprite_ ? sprite_->texture().get() : nullptr;
  if (!gradient_) {
    AddQuad(context, list, part, uv, texture, color_);
    return;
  }
  const Color bottom = BottomTint();
  const float h = std::max(whole.height, 1e-6f);
  // Colours are taken by height within the whole image: for a whole from y 0 to 100, a band from
  // 25 to 50 blends 0.5 of the way from bottom to top colour at its upper edge and 0.25 at its
  // lower edge.
  AddQuad(context, list, part, uv, texture, Lerp(bottom, color_, (part.yMax() - whole.y) / h),
          Lerp(bottom, color_, (part.y - whole.y) / h));
}

void Image::PopulateSliced(const DrawContext& context, DrawList& list, Rect r, Rect uv) const {
  SpriteBorder b = sliceBorder();
  const Vector2 px = sprite_->size();
  // Pixels of the texture per unit of uv, to cut the border strips out of the sprite's uv.
  const float texW = px.x / std::max(uv.width, 1e-6f), texH = px.y / std::max(uv.height, 1e-6f);
  // Only the drawn sizes are scaled and shrunk; the uv strips below use the unscaled borders, so a
  // smaller corner shows its whole strip squeezed rather than cropped.
  float left = b.left * sliceScale_, right = b.right * sliceScale_;
  float top = b.top * sliceScale_, bottom = b.bottom * sliceScale_;
  // A rectangle narrower than its corners shrinks them evenly rather than overlapping them.
  if (left + right > r.width && left + right > 0) {
    // With left 20, right 40 and a width of 30, k is 0.5 and the corners become 10 and 20, leaving
    // no middle column.
    const float k = r.width / (left + right);
    left *= k;
    right *= k;
  }
  if (top + bottom > r.height && top + bottom > 0) {
    const float k = r.height / (top + bottom);
    top *= k;
    bottom *= k;
  }
  const float xs[4] = {r.x, r.x + left, r.xMax() - right, r.xMax()};
  const float ys[4] = {r.y, r.y + bottom, r.yMax() - top, r.yMax()};
  const float us[4] = {uv.x, uv.x + b.left / texW, uv.xMax() - b.right / texW, uv.xMax()};
  // uv rows run top-down: the lowest band of the rectangle takes the sprite's bottom strip.
  const float vs[4] = {uv.yMax(), uv.yMax() - b.bottom / texH, uv.y + b.top / texH, uv.y};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      if (i == 1 && j == 1 && !fillCenter_) continue;
      const Rect part{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
      // vs falls as j rises, so vs[j + 1] is the smaller edge and the height comes out positive.
      const Rect partUv{us[i], vs[j + 1], us[i + 1] - us[i], vs[j] - vs[j + 1]};
      AddBand(context, list, part, partUv, r);
    }
  }
}

void Image::PopulateTiled(const DrawContext& context, DrawList& list, Rect r, Rect uv) const {
  float tw = sprite_->size().x * sliceScale_, th = sprite_->size().y * sliceScale_;
  // A tile size of zero would divide by zero below and keep the loops from advancing.
  if (tw <= 0 || th <= 0 || r.width <= 0 || r.height <= 0) return;
  const float count = std::ceil(r.width / tw) * std::ceil(r.height / th);
  if (count > kMaxTiles) {
    const float grow = std::sqrt(count / kMaxTiles) * 1.01f;
    tw *= grow;
    th *= grow;
  }
  // Rows from the bottom up; the last column and the top row show the part of a tile that fits.
  for (float y = r.y; y < r.yMax() - 1e-3f; y += th) {
    // For a height of 250 and tiles of 100, the third row gets 0.5: it is 50 high and shows the
    // lower half of the sprite.
    const float fy = std::min(1.0f, (r.yMax() - y) / th);
    for (float x = r.x; x < r.xMax() - 1e-3f; x += tw) {
      const float fx = std::min(1.0f, (r.xMax() - x) / tw);
      const Rect part{x, y, tw * fx, th * fy};
      const Rect partUv{uv.x, uv.yMax() - uv.height * fy, uv.width * fx, uv.height * fy};
      AddBand(context, list, part, partUv, r);
    }
  }
}

void Image::SetNativeSize() {
  if (!sprite_) return;
  auto& t = rectTransform();
  // One sprite pixel becomes one unit of the rectangle.
  t.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, sprite_->size().x);
  t.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, sprite_->size().y);
}

// Without a sprite this asks for 0, unlike the base class's -1, which means no opinion.
float Image::preferredWidth() const { return sprite_ ? sprite_->size().x : 0; }
float Image::preferredHeight() const { return sprite_ ? sprite_->size().y : 0; }

void Image::Populate(const DrawContext& context, DrawList& list) const {
  Rect r = rectTransform().rect();
  Rect uv = sprite_ ? sprite_->uv() : Rect{0, 0, 1, 1};
  // A sliced image whose borders are all empty falls through and is drawn as a single piece.
  if (sprite_ && type_ == Type::Sliced && !sliceBorder().empty()) {
    PopulateSliced(context, list, r, uv);
    return;
  }
  if (sprite_ && type_ == Type::Tiled) {
    PopulateTiled(context, list, r, uv);
    return;
  }
  // Saved before fitting and filling, so the gradient spans the full rectangle and its colours
  // stay put while the fill amount changes.
  const Rect whole = r;
  if (preserveAspect_ && sprite_ && sprite_->size().x > 0 && sprite_->size().y > 0) {
    const float aspect = sprite_->size().x / sprite_->size().y;
    // A 200 x 100 rectangle with a square sprite has ratio 2 > 1, so the width drops to 100 and x
    // moves by 50 to centre it.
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
      // Rectangle and uv lose the same fraction, so the sprite is revealed rather than squashed:
      // at 0.25 a width of 200 keeps 50 and a quarter of the uv.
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
      // Start keeps the lower part: r.y stays, while uv.y skips the sprite's upper strip that was
      // cut away.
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
  AddBand(context, list, r, uv, whole);
}

void Image::Fields(FieldVisitor& v) {
  Graphic::Fields(v);
  v.Field("sprite", sprite_);
  v.Field("imageType", type_);  // "type" names the component in a view
  v.Field("fillMethod", fillMethod_);
  v.Field("fillOrigin", fillOrigin_);
  v.Field("fillAmount", fillAmount_);
  v.Field("preserveAspect", preserveAspect_);
  v.Field("borderLeft", borderLeft_);
  v.Field("borderTop", borderTop_);
  v.Field("borderRight", borderRight_);
  v.Field("borderBottom", borderBottom_);
  v.Field("sliceScale", sliceScale_);
  v.Field("fillCenter", fillCenter_);
  v.Field("gradient", gradient_);
  v.Field("gradientBottom", gradientBottom_);
  // Reading bypasses SetFillAmount, so the range is enforced again here; Populate relies on it
  // when computing the cuts.
  if (v.reading()) fillAmount_ = std::clamp(fillAmount_, 0.0f, 1.0f);
}

}  // namespace engine
