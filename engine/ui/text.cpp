/*
 * Lays a string out in local units and turns it into screen-space draw commands. Layout breaks the
 * text through LayoutText and gives each line a top-left corner; Populate maps those corners to
 * the screen and emits one command per non-empty line, with a shadow copy before it if there is
 * one. Nothing is cached, so each call works from the current text, font size and rectangle.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/render/draw_list.h"
#include "engine/render/graphics.h"
#include "engine/ui/canvas.h"
#include "engine/ui/outline.h"
#include "engine/ui/shadow.h"
#include "engine/ui/ui_camera.h"

namespace engine {

float Text::lineHeight() const {
  return Graphics::fontMetrics().LineHeight(static_cast<float>(fontSize_)) * lineSpacing_;
}

std::vector<Text::PlacedLine> Text::Layout() const {
  const Rect r = rectTransform().rect();
  // LayoutText takes 0 as "do not wrap", so a rectangle without width is raised to 1 to keep
  // wrapping on.
  const float wrap = wrap_ == HorizontalWrapMode::Wrap ? std::max(r.width, 1.0f) : 0;
  auto lines = LayoutText(text_, static_cast<float>(fontSize_), wrap, Graphics::fontMetrics());
  const float lh = lineHeight();
  const float blockHeight = lh * static_cast<float>(lines.size());
  // The enum is numbered row by row in threes: MiddleRight is 5, so column 2 and row 1.
  const int column = static_cast<int>(alignment_) % 3;
  const int row = static_cast<int>(alignment_) / 3;
  float top = r.yMax();
  // A block taller than the box starts at its top and runs on downward.
  if (blockHeight < r.height) {
    // In a box from -50 to 50, a block 40 high gets its top at 20 when centred and at -10 when at
    // the bottom.
    if (row == 1) top = r.yMax() - (r.height - blockHeight) / 2;
    if (row == 2) top = r.y + blockHeight;
  }
  std::vector<PlacedLine> placed;
  placed.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    float x = r.x;
    if (column == 1) x = r.x + (r.width - lines[i].width) / 2;
    if (column == 2) x = r.xMax() - lines[i].width;
    // The line is moved away here, so its width has to be read before.
    placed.push_back({std::move(lines[i]), {x, top - lh * static_cast<float>(i)}});
  }
  return placed;
}

float Text::preferredWidth() const {
  float widest = 0;
  for (auto& line : LayoutText(text_, static_cast<float>(fontSize_), 0, Graphics::fontMetrics())) {
    widest = std::max(widest, line.width);
  }
  return widest;
}

float Text::preferredHeight() const {
  const Rect r = rectTransform().rect();
  // Must match the wrap width in Layout, or the height would count other lines than those placed.
  const float wrap = wrap_ == HorizontalWrapMode::Wrap ? std::max(r.width, 1.0f) : 0;
  return lineHeight() *
         static_cast<float>(LayoutText(text_, static_cast<float>(fontSize_), wrap, Graphics::fontMetrics()).size());
}

void Text::Populate(const DrawContext& context, DrawList& list) const {
  const Color color = color_.WithAlpha(color_.a * context.alpha);
  if (color.a <= 0 || text_.empty()) return;
  const RectTransform& t = rectTransform();
  const Matrix4x4& m = t.localToWorldMatrix();
  const Vector3 scale = t.lossyScale();
  // lossyScale is in world units per local unit; a world unit is 100 canvas units.
  const float pixelsPerUnit = std::fabs(scale.y) * Canvas::kUnitsPerWorldUnit * UICamera::scaleFactor();
  const auto* outline = gameObject()->GetComponent<Outline>();
  if (outline && !outline->isActiveAndEnabled()) outline = nullptr;
  const auto* shadow = gameObject()->GetComponent<Shadow>();
  if (shadow && !shadow->isActiveAndEnabled()) shadow = nullptr;
  // Effects fade with the text: an effect alpha of 0.5 on a text at 0.5 gives 0.25.
  auto scaled = [&color](Color c) { return c.WithAlpha(c.a * color.a); };
  for (auto& placed : Layout()) {
    // An empty line has nothing to draw, but Layout has already left its height free.
    if (placed.line.text.empty()) continue;
    DrawTextLine d;
    d.text = placed.line.text;
    d.origin = UICamera::WorldToScreenPoint(m.MultiplyPoint({placed.topLeft.x, placed.topLeft.y, 0})).xy();
    d.pixelSize = static_cast<float>(fontSize_) * pixelsPerUnit;
    d.rotation = t.worldRotationZ();
    // The pixel size uses the absolute scale, so mirroring is passed on by sign.
    d.scaleX = scale.x < 0 ? -1.0f : 1.0f;
    d.color = color;
    if (outline) {
      d.outlineWidth = outline->width() * pixelsPerUnit;
      d.outlineColor = scaled(outline->effectColor());
    }
    d.clipped = context.clipped;
    d.clip = context.clip;
    if (shadow) {
      // Copied once the outline and clip are set, so the shadow shares them, and added first so
      // that it comes before the text in the list.
      DrawTextLine s = d;
      s.origin = s.origin + shadow->effectDistance() * pixelsPerUnit;
      s.color = scaled(shadow->effectColor());
      // The outline takes the shadow's colour too, making the copy a single-coloured silhouette.
      s.outlineColor = s.color;
      list.commands.emplace_back(std::move(s));
    }
    list.commands.emplace_back(std::move(d));
  }
}

void Text::Fields(FieldVisitor& v) {
  Graphic::Fields(v);
  v.Field("text", text_);
  v.Field("fontSize", fontSize_);
  v.Field("alignment", alignment_);
  v.Field("horizontalOverflow", wrap_);
  v.Field("lineSpacing", lineSpacing_);
}

}  // namespace engine
