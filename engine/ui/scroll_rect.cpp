/*
 * Scrolls by changing the content's anchored position and then pushing it back until it covers the
 * view. Drags and the wheel both go through MoveContent, which drops switched-off axes, applies
 * the delta, clamps and then tells the listeners; SetNormalizedPosition works out its own delta
 * and skips that path. Edges are compared in the view's local units, with y growing upward. The
 * start of a drag is stored by OnBeginDrag and used by OnDrag until OnEndDrag clears the flag.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>

#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/ui_camera.h"

namespace engine {
namespace {

// The content's rectangle in the viewport's local units.
Rect ContentBounds(const RectTransform& view, const RectTransform& content) {
  // The limits start far out of range so that the first corner replaces them; taking all corners
  // gives an upright box even for a rotated or scaled content.
  auto corners = content.GetWorldCorners();
  Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (auto& c : corners) {
    const Vector3 p = view.InverseTransformPoint(c);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return Rect::MinMax(lo, hi);
}

// How far the content must move along one axis to stay in view: a content smaller than the
// view keeps its start edge (top or left) at the view's start edge.
float Offset(float viewMin, float viewMax, float contentMin, float contentMax, bool startAtMax) {
  // With a view of 0..100, a content of 10..210 gives -10 and one of -150..50 gives 50. A content
  // of -20..60 fits, so it gives 40 with startAtMax and 20 without. Once the content is larger
  // than the view, at most one of the two gap tests can hold.
  const float viewSize = viewMax - viewMin, contentSize = contentMax - contentMin;
  if (contentSize <= viewSize) return startAtMax ? viewMax - contentMax : viewMin - contentMin;
  if (contentMin > viewMin) return viewMin - contentMin;
  if (contentMax < viewMax) return viewMax - contentMax;
  return 0;
}

}  // namespace

GameObject* ScrollRect::view() const { return viewport_ ? viewport_ : gameObject(); }

// The result is in the same local units as the view's rect, so differences between two such points
// can be added to the content's position.
Vector2 ScrollRect::ScreenToViewLocal(Vector2 screen) const {
  const auto& t = view()->transform();
  return t.InverseTransformPoint(UICamera::ScreenToWorldPoint({screen.x, screen.y, t.position().z})).xy();
}

void ScrollRect::MoveContent(Vector2 delta) {
  if (!content_) return;
  if (!horizontal_) delta.x = 0;
  if (!vertical_) delta.y = 0;
  auto& c = content_->transform();
  c.SetAnchoredPosition(c.anchoredPosition() + delta);
  Clamp();
  // Sent after the clamp, so listeners get the final position; they are called even when the clamp
  // undid the whole move.
  onValueChanged_.Invoke(normalizedPosition());
}

void ScrollRect::Clamp() {
  if (!content_) return;
  // The layout must be rebuilt first, since the bounds measured below depend on the content's
  // current size.
  LayoutRebuilder::ForceRebuildLayoutImmediate(content_);
  const auto& v = view()->transform();
  const Rect vr = v.rect();
  const Rect cr = ContentBounds(v, content_->transform());
  Vector2 fix{horizontal_ ? Offset(vr.x, vr.xMax(), cr.x, cr.xMax(), false) : 0,
              vertical_ ? Offset(vr.y, vr.yMax(), cr.y, cr.yMax(), true) : 0};
  if (fix.x != 0 || fix.y != 0) {
    auto& c = content_->transform();
    // The content's parent is normally the viewport; its units are the viewport's.
    c.SetAnchoredPosition(c.anchoredPosition() + fix);
  }
}

// The share of the hidden length that lies left of or below the view: with a view of 0..100 and a
// content of -50..250, 50 of 200 units are hidden before it, giving 0.25. A content that fits
// gives 0.
Vector2 ScrollRect::normalizedPosition() const {
  if (!content_) return {};
  const auto& v = view()->transform();
  const Rect vr = v.rect();
  const Rect cr = ContentBounds(v, content_->transform());
  auto axis = [](float viewMin, float viewSize, float contentMin, float contentSize) {
    const float range = contentSize - viewSize;
    if (range <= 0) return 0.0f;
    return std::clamp((viewMin - contentMin) / range, 0.0f, 1.0f);
  };
  return {axis(vr.x, vr.width, cr.x, cr.width), axis(vr.y, vr.height, cr.y, cr.height)};
}

// The inverse of normalizedPosition: with a view starting at 0 and 200 units hidden, 0.25 puts the
// content's low edge at -50. The horizontal and vertical flags are not consulted here.
void ScrollRect::SetNormalizedPosition(Vector2 p) {
  if (!content_) return;
  LayoutRebuilder::ForceRebuildLayoutImmediate(content_);
  const auto& v = view()->transform();
  const Rect vr = v.rect();
  const Rect cr = ContentBounds(v, content_->transform());
  Vector2 delta;
  const float rangeX = cr.width - vr.width, rangeY = cr.height - vr.height;
  if (rangeX > 0) delta.x = (vr.x - std::clamp(p.x, 0.0f, 1.0f) * rangeX) - cr.x;
  if (rangeY > 0) delta.y = (vr.y - std::clamp(p.y, 0.0f, 1.0f) * rangeY) - cr.y;
  auto& c = content_->transform();
  c.SetAnchoredPosition(c.anchoredPosition() + delta);
  onValueChanged_.Invoke(normalizedPosition());
}

void ScrollRect::SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({normalizedPosition().x, y}); }
void ScrollRect::SetHorizontalNormalizedPosition(float x) { SetNormalizedPosition({x, normalizedPosition().y}); }

void ScrollRect::OnBeginDrag(PointerEventData& data) {
  if (data.button != InputButton::Left || !content_ || !isActiveAndEnabled()) return;
  dragging_ = true;
  // From the press, so the content stays under the finger over the drag distance too.
  dragStartPointer_ = ScreenToViewLocal(data.pressPosition);
  dragStartContent_ = content_->transform().anchoredPosition();
}

void ScrollRect::OnDrag(PointerEventData& data) {
  if (!dragging_ || !content_) return;
  // Measured from the start of the drag, not from the last event, so a pointer that overshoots the
  // end and comes back picks the content up at the same spot.
  const Vector2 moved = ScreenToViewLocal(data.position) - dragStartPointer_;
  const Vector2 target = dragStartContent_ + moved;
  MoveContent(target - content_->transform().anchoredPosition());
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnScroll(PointerEventData& data) {
  if (!isActiveAndEnabled()) return;
  // One step at the default sensitivity of 30 moves the content 30 units.
  Vector2 d = data.scrollDelta * scrollSensitivity_;
  // Wheel up shows what is above: the content moves down.
  d.y = -d.y;
  MoveContent(d);
}

void ScrollRect::Fields(FieldVisitor& v) {
  v.Field("content", content_);
  v.Field("viewport", viewport_);
  v.Field("horizontal", horizontal_);
  v.Field("vertical", vertical_);
  v.Field("scrollSensitivity", scrollSensitivity_);
}

}  // namespace engine
