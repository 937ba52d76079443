#pragma once

#include "engine/core/component.h"
#include "engine/input/event_handlers.h"
#include "engine/math/vector3.h"
#include "engine/tween/tween.h"

namespace engine::tween {

// Beside a button: its object dips to `pressedScale` while pressed and comes back on release,
// in a short tween on the unscaled clock (a paused game still answers a press). The tween
// dies with the component; a disabled one leaves the object at its own scale.
class PressScale : public Component, public PointerDownHandler, public PointerUpHandler {
 public:
  float pressedScale() const { return pressedScale_; }
  void SetPressedScale(float scale) { pressedScale_ = scale; }
  float duration() const { return duration_; }
  void SetDuration(float seconds) { duration_ = seconds; }
  bool isPressed() const { return pressed_; }

  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void Fields(FieldVisitor& v) override;

 protected:
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void ScaleTowards(float factor, Ease ease);

  float pressedScale_ = 0.93f;
  float duration_ = 0.08f;
  Vector3 restScale_{1, 1, 1};
  bool pressed_ = false;
  Tween tween_;
};

}  // namespace engine::tween
