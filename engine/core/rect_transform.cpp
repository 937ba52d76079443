/*
 * Turns anchors, pivot, offsets, scale and rotation into a rectangle and a world matrix, computed
 * on demand. Setters store a value and bump one global version; rect and localToWorldMatrix call
 * Refresh, which recomputes when its cached version differs and pulls the parent up to date on the
 * way. One change anywhere thus makes every cache stale. A root placement bypasses the anchors and
 * supplies the matrix directly.
 */
#include "engine/core/rect_transform.h"

#include <cmath>

#include "engine/core/game_object.h"

namespace engine {
namespace {

// Starts at 1 so a fresh cache (version 0) is always stale.
std::uint64_t g_version = 1;

Vector2 Lerp2(Vector2 a, Vector2 b, Vector2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }

}  // namespace

std::uint64_t RectTransform::version() { return g_version; }
void RectTransform::Touch() { ++g_version; }

RectTransform* RectTransform::parent() const {
  GameObject* p = owner_ ? owner_->parent() : nullptr;
  return p ? &p->transform() : nullptr;
}

Rect RectTransform::ParentRect() const {
  const RectTransform* p = parent();
  return p ? p->rect() : Rect{};
}

void RectTransform::Refresh() const {
  if (cachedVersion_ == g_version) return;
  if (hasRootPlacement_) {
    // Anchors are ignored here: size 800 x 600 with pivot 0.5 gives a rectangle starting at (-400,
    // -300).
    rect_ = {-pivot_.x * sizeDelta_.x, -pivot_.y * sizeDelta_.y, sizeDelta_.x, sizeDelta_.y};
    world_ = rootWorld_;
  } else {
    const RectTransform* p = parent();
    const Rect pr = p ? p->rect() : Rect{};
    // The anchors' share of the parent plus sizeDelta_: parent width 200, anchors 0.25 to 0.75 and
    // delta 10 give 200 * 0.5 + 10 = 110.
    const Vector2 size = Vector2::Scale(pr.size(), anchorMax_ - anchorMin_) + sizeDelta_;
    rect_ = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
    // The point anchoredPosition_ is measured from, in the parent's space: parent from -100 to
    // 100, anchors 0 to 1 and pivot 0.5 give -100 + 200 * 0.5 = 0.
    const Vector2 reference = pr.min() + Vector2::Scale(pr.size(), Lerp2(anchorMin_, anchorMax_, pivot_));
    const Vector3 local{reference.x + anchoredPosition_.x, reference.y + anchoredPosition_.y, anchoredPosition_.z};
    const Matrix4x4 trs = Matrix4x4::TRS(local, localEuler_, localScale_);
    world_ = p ? p->localToWorldMatrix() * trs : trs;
  }
  cachedVersion_ = g_version;
}

Rect RectTransform::rect() const {
  Refresh();
  return rect_;
}

const Matrix4x4& RectTransform::localToWorldMatrix() const {
  Refresh();
  return world_;
}

Vector3 RectTransform::localPosition() const {
  if (hasRootPlacement_) return rootWorld_.translation();
  const Rect pr = ParentRect();
  const Vector2 reference = pr.min() + Vector2::Scale(pr.size(), Lerp2(anchorMin_, anchorMax_, pivot_));
  return {reference.x + anchoredPosition_.x, reference.y + anchoredPosition_.y, anchoredPosition_.z};
}

void RectTransform::SetLocalPosition(Vector3 p) {
  const Rect pr = ParentRect();
  // The same reference point as in Refresh and localPosition; the three must agree or a position
  // would not read back as set.
  const Vector2 reference = pr.min() + Vector2::Scale(pr.size(), Lerp2(anchorMin_, anchorMax_, pivot_));
  SetAnchoredPosition3D({p.x - reference.x, p.y - reference.y, p.z});
}

void RectTransform::SetPosition(Vector3 world) {
  const RectTransform* p = parent();
  SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

Vector3 RectTransform::InverseTransformPoint(Vector3 world) const {
  return localToWorldMatrix().Inverse().MultiplyPoint(world);
}

float RectTransform::worldRotationZ() const {
  float z = 0;
  for (const RectTransform* t = this; t; t = t->parent()) {
    // The rotation inside a root placement's matrix is not counted, nor is anything above it.
    if (t->hasRootPlacement_) break;
    z += t->localEuler_.z;
  }
  return z;
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  const Rect r = rect();
  const Matrix4x4& m = localToWorldMatrix();
  // Starts at the minimum corner, goes along y first, then around.
  return {m.MultiplyPoint({r.x, r.y, 0}), m.MultiplyPoint({r.x, r.yMax(), 0}), m.MultiplyPoint({r.xMax(), r.yMax(), 0}),
          m.MultiplyPoint({r.xMax(), r.y, 0})};
}

// With position 10, size 100 and pivot 0.5 the offsets are 10 - 50 = -40 and 10 + 50 = 60.
Vector2 RectTransform::offsetMin() const { return anchoredPosition_.xy() - Vector2::Scale(sizeDelta_, pivot_); }

Vector2 RectTransform::offsetMax() const {
  return anchoredPosition_.xy() + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_);
}

void RectTransform::SetOffsetMin(Vector2 v) {
  const Vector2 d = v - offsetMin();
  sizeDelta_ -= d;
  // Shifts the pivot so that the maximum edge stays put. From offsets -40 and 60, setting -30
  // makes the size 90 and the position 15, so the maximum is still 15 + 45 = 60.
  const Vector2 move = Vector2::Scale(d, Vector2::one() - pivot_);
  anchoredPosition_.x += move.x;
  anchoredPosition_.y += move.y;
  Touch();
}

void RectTransform::SetOffsetMax(Vector2 v) {
  const Vector2 d = v - offsetMax();
  sizeDelta_ += d;
  // The mirror case: weighting by the pivot keeps the minimum edge where it was.
  const Vector2 move = Vector2::Scale(d, pivot_);
  anchoredPosition_.x += move.x;
  anchoredPosition_.y += move.y;
  Touch();
}

// Setting a value it already has leaves every cache valid (layouts set the same values each frame).
void RectTransform::SetAnchorMin(Vector2 v) {
  if (anchorMin_ == v) return;
  anchorMin_ = v;
  Touch();
}
void RectTransform::SetAnchorMax(Vector2 v) {
  if (anchorMax_ == v) return;
  anchorMax_ = v;
  Touch();
}
void RectTransform::SetPivot(Vector2 v) {
  if (pivot_ == v) return;
  pivot_ = v;
  Touch();
}
void RectTransform::SetAnchoredPosition(Vector2 v) { SetAnchoredPosition3D({v.x, v.y, anchoredPosition_.z}); }
void RectTransform::SetAnchoredPosition3D(Vector3 v) {
  if (anchoredPosition_ == v) return;
  anchoredPosition_ = v;
  Touch();
}
void RectTransform::SetSizeDelta(Vector2 v) {
  if (sizeDelta_ == v) return;
  sizeDelta_ = v;
  Touch();
}
void RectTransform::SetLocalScale(Vector3 v) {
  if (localScale_ == v) return;
  localScale_ = v;
  Touch();
}
void RectTransform::SetLocalEulerAngles(Vector3 v) {
  if (localEuler_ == v) return;
  localEuler_ = v;
  Touch();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const Rect pr = ParentRect();
  Vector2 d = sizeDelta_;
  if (axis == Axis::Horizontal) {
    // Solves the size formula of Refresh for the delta: a width of 150 in a parent of 200 with
    // anchors 0 to 1 needs -50.
    d.x = size - pr.width * (anchorMax_.x - anchorMin_.x);
  } else {
    d.y = size - pr.height * (anchorMax_.y - anchorMin_.y);
  }
  SetSizeDelta(d);
}

void RectTransform::SetParent(RectTransform* newParent, bool worldPositionStays) {
  GameObject* target = newParent ? newParent->gameObject() : nullptr;
  if (!worldPositionStays) {
    owner_->SetParent(target);
    Touch();
    return;
  }
  // The world pose must be read before the move, while the old parent still defines it.
  const Vector3 worldPos = position();
  const Vector3 worldScale = lossyScale();
  const float worldRotZ = worldRotationZ();
  owner_->SetParent(target);
  Touch();
  if (owner_->parent() != target) return;  // refused (a cycle)
  const RectTransform* p = parent();
  if (p) {
    const Vector3 ps = p->lossyScale();
    // A parent scale near zero cannot be divided out, so the world scale is kept. Otherwise world
    // 2 under parent 0.5 becomes local 4.
    auto divide = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
    localScale_ = {divide(worldScale.x, ps.x), divide(worldScale.y, ps.y), divide(worldScale.z, ps.z)};
    localEuler_.z = worldRotZ - p->worldRotationZ();
  } else {
    localScale_ = worldScale;
    localEuler_.z = worldRotZ;
  }
  // The scale and angle were written directly, bypassing the setters, so the caches must be made
  // stale by hand.
  Touch();
  SetPosition(worldPos);
}

void RectTransform::SetRootPlacement(const Matrix4x4& world, Vector2 size) {
  hasRootPlacement_ = true;
  rootWorld_ = world;
  // Overwrites the anchored size delta, and ClearRootPlacement does not bring the old one back.
  sizeDelta_ = size;
  Touch();
}

void RectTransform::ClearRootPlacement() {
  hasRootPlacement_ = false;
  Touch();
}

// Copies the layout values only; the owner and any root placement stay as they are.
void RectTransform::CopyFrom(const RectTransform& o) {
  anchorMin_ = o.anchorMin_;
  anchorMax_ = o.anchorMax_;
  pivot_ = o.pivot_;
  anchoredPosition_ = o.anchoredPosition_;
  sizeDelta_ = o.sizeDelta_;
  localScale_ = o.localScale_;
  localEuler_ = o.localEuler_;
  Touch();
}

}  // namespace engine
