/*
 * Flips a stored state on a left click and enables the graphic to match it. Every setter ends in
 * ShowState, so state and graphic stay in step.
 */
#include "engine/ui/toggle.h"

#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"

namespace engine {

void Toggle::Awake() {
  Selectable::Awake();
  ShowState();
}

void Toggle::SetIsOn(bool on) {
  // Setting the same value again does not call the listeners.
  if (on == isOn_) return;
  SetIsOnWithoutNotify(on);
  onValueChanged_.Invoke(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  ShowState();
}

void Toggle::SetGraphic(Graphic* g) {
  graphic_ = g;
  ShowState();
}

void Toggle::ShowState() {
  if (graphic_) graphic_->SetEnabled(isOn_);
}

void Toggle::OnPointerClick(PointerEventData& data) {
  if (data.button != InputButton::Left || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

void Toggle::Fields(FieldVisitor& v) {
  Selectable::Fields(v);
  v.Field("isOn", isOn_);
  v.Field("graphic", graphic_);
}

}  // namespace engine
