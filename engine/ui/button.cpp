/*
 * Turns left-button pointer events into listener calls and a pressed state.
 */
#include "engine/ui/button.h"

namespace engine {

void Button::OnPointerClick(PointerEventData& data) {
  if (data.button != InputButton::Left || !IsInteractable()) return;
  onClick_.Invoke();
}

void Button::OnPointerDown(PointerEventData& data) {
  if (data.button == InputButton::Left && IsInteractable()) SetPressed(true);
}

// Clears the state whatever the button or interactability.
void Button::OnPointerUp(PointerEventData&) { SetPressed(false); }

}  // namespace engine
