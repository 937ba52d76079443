/*
 * Keeps a value inside its range and mirrors it in the anchors of the fill and the handle. Pointer
 * input is turned into a share of the slider's width and passed to SetValue, which notifies
 * listeners only on a change. Changes of range or rounding adjust the value silently.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_camera.h"

namespace engine {

void Slider::Awake() {
  Selectable::Awake();
  UpdateVisuals();
}

float Slider::Clamp(float v) const {
  // The bounds are sorted because std::clamp needs low <= high, and a range may run from high to
  // low.
  v = std::clamp(v, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
  return wholeNumbers_ ? std::round(v) : v;
}

void Slider::SetValue(float value) {
  const float v = Clamp(value);
  if (v == value_) return;
  value_ = v;
  UpdateVisuals();
  onValueChanged_.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float value) {
  value_ = Clamp(value);
  UpdateVisuals();
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero below.
  if (maxValue_ == minValue_) return 0;
  return (value_ - minValue_) / (maxValue_ - minValue_);
}

void Slider::SetRange(float min, float max) {
  minValue_ = min;
  maxValue_ = max;
  SetValueWithoutNotify(value_);
}

void Slider::SetWholeNumbers(bool on) {
  wholeNumbers_ = on;
  SetValueWithoutNotify(value_);
}

void Slider::SetFillRect(GameObject* o) {
  fillRect_ = o;
  UpdateVisuals();
}

void Slider::SetHandleRect(GameObject* o) {
  handleRect_ = o;
  UpdateVisuals();
}

// Only the x anchors move; the y anchors keep what the view gave them.
void Slider::UpdateVisuals() {
  const float n = normalizedValue();
  if (fillRect_) {
    auto& t = fillRect_->transform();
    t.SetAnchorMin({0, t.anchorMin().y});
    t.SetAnchorMax({n, t.anchorMax().y});
  }
  if (handleRect_) {
    auto& t = handleRect_->transform();
    t.SetAnchorMin({n, t.anchorMin().y});
    t.SetAnchorMax({n, t.anchorMax().y});
  }
}

void Slider::SetFromPointer(Vector2 screen) {
  const auto& t = gameObject()->transform();
  const Vector3 local = t.InverseTransformPoint(UICamera::ScreenToWorldPoint({screen.x, screen.y, t.position().z}));
  const Rect r = t.rect();
  if (r.width <= 0) return;
  // In a rect from -50 to 50, a pointer at x -25 gives 0.25; over a range of 0..10 that is 2.5, or
  // 3 with whole numbers.
  const float n = std::clamp((local.x - r.x) / r.width, 0.0f, 1.0f);
  SetValue(minValue_ + n * (maxValue_ - minValue_));
}

void Slider::OnPointerDown(PointerEventData& data) {
  if (data.button != InputButton::Left || !IsInteractable()) return;
  SetFromPointer(data.position);
}

void Slider::OnDrag(PointerEventData& data) {
  if (data.button != InputButton::Left || !IsInteractable()) return;
  SetFromPointer(data.position);
}

void Slider::Fields(FieldVisitor& v) {
  Selectable::Fields(v);
  v.Field("minValue", minValue_);
  v.Field("maxValue", maxValue_);
  v.Field("wholeNumbers", wholeNumbers_);
  v.Field("value", value_);
  v.Field("fillRect", fillRect_);
  v.Field("handleRect", handleRect_);
}

void Slider::OnFieldsRead() {
  // Fields visits the value without clamping it, so it is brought into range here.
  value_ = Clamp(value_);
  UpdateVisuals();
}

}  // namespace engine
