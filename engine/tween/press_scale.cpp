/*
 * Shrinks an object while the left button is held on it and brings it back on release. Both
 * handlers go through ScaleTowards, which replaces the previous tween and takes each target as a
 * multiple of the saved rest scale, so quick presses do not add up.
 */
#include "engine/tween/press_scale.h"

#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/tween/transform_tweens.h"
#include "engine/ui/selectable.h"

namespace engine::tween {

void PressScale::OnPointerDown(PointerEventData& data) {
  if (data.button != InputButton::Left || pressed_) return;
  if (auto* control = gameObject()->GetComponent<Selectable>(); control && !control->IsInteractable()) return;
  // The scale to come back to is the one before the first dip, not one caught mid-tween.
  if (!tween_) restScale_ = gameObject()->transform().localScale();
  pressed_ = true;
  ScaleTowards(pressedScale_, Ease::OutQuad);
}

void PressScale::OnPointerUp(PointerEventData&) {
  if (!pressed_) return;
  pressed_ = false;
  ScaleTowards(1, Ease::OutBack);
}

void PressScale::ScaleTowards(float factor, Ease ease) {
  // Without this the old tween and the new one would both write the scale.
  tween_.Kill();
  tween_ = ScaleTo(gameObject()->transform(), restScale_ * factor, duration_).SetEase(ease).SetUpdate(true);
}

void PressScale::OnDisable() {
  // With no press and no tween, restScale_ may be out of date, and writing it back would undo a
  // scale set since.
  if (!pressed_ && !tween_) return;
  tween_.Kill();
  pressed_ = false;
  gameObject()->transform().SetLocalScale(restScale_);
}

void PressScale::OnDestroy() { tween_.Kill(); }

void PressScale::Fields(FieldVisitor& v) {
  v.Field("pressedScale", pressedScale_);
  v.Field("duration", duration_);
}

}  // namespace engine::tween
