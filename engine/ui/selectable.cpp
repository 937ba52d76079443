/*
 * Turns the control's state into the look of its target graphic. The setters for the interactable
 * and pressed states store the flag and then reapply tint and sprite, so both follow from the
 * current flags and not from the order of events. The tint is the graphic's remembered base colour
 * times a state colour.
 */
#include "engine/ui/selectable.h"

#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"

namespace engine {

void Selectable::Awake() {
  if (!targetGraphic_) targetGraphic_ = gameObject()->GetComponent<Graphic>();
  ApplyTint();
}

bool Selectable::IsInteractable() const {
  return interactable_ && isActiveAndEnabled() && CanvasGroup::AllowsInteraction(gameObject());
}

void Selectable::SetInteractable(bool on) {
  interactable_ = on;
  ApplyTint();
  ApplySprite();
}

void Selectable::SetPressed(bool pressed) {
  pressed_ = pressed;
  ApplyTint();
  ApplySprite();
}

void Selectable::ApplySprite() {
  auto* image = dynamic_cast<Image*>(targetGraphic_);
  if (!image || (!pressedSprite_ && !showsPressedSprite_)) return;
  const bool want = pressed_ && interactable_ && pressedSprite_;
  // Without this check a repeated call while pressed would store the pressed sprite as the normal
  // one.
  if (want == showsPressedSprite_) return;
  if (want) {
    normalSprite_ = image->sprite();
    image->SetSprite(pressedSprite_);
  } else if (image->sprite() == pressedSprite_) {
    // A sprite set by code while pressed stays.
    image->SetSprite(normalSprite_);
  }
  showsPressedSprite_ = want;
}

void Selectable::ApplyTint() {
  // Tinting only when the view asked for it keeps the graphic's colour (and its fades) alone.
  if (!targetGraphic_ ||
      (normalColor_ == Color::white() && pressedColor_ == normalColor_ && disabledColor_ == normalColor_)) {
    return;
  }
  // Read once, before the first tint is written; reading it again would stack tints, 0.8 becoming
  // 0.64.
  if (!baseColorKnown_) {
    baseColor_ = targetGraphic_->color();
    baseColorKnown_ = true;
  }
  // Disabled wins over pressed.
  const Color tint = !interactable_ ? disabledColor_ : pressed_ ? pressedColor_ : normalColor_;
  targetGraphic_->SetColor(baseColor_ * tint);
}

void Selectable::Fields(FieldVisitor& v) {
  v.Field("interactable", interactable_);
  v.Field("targetGraphic", targetGraphic_);
  v.Field("normalColor", normalColor_);
  v.Field("pressedColor", pressedColor_);
  v.Field("disabledColor", disabledColor_);
  v.Field("pressedSprite", pressedSprite_);
}

}  // namespace engine
