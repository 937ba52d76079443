/*
 * Builds value tweens on Tweens::Start by interpolating linearly over the progress number it
 * passes to the step callback.
 */
#include "engine/tween/value_tweens.h"

#include <memory>

#include "engine/tween/tweens.h"

namespace engine::tween {

Tween FloatTo(float from, float to, float duration, std::function<void(float)> onStep) {
  return Tweens::Start(duration, nullptr, [from, to, onStep = std::move(onStep)](float e) {
    if (onStep) onStep(from + (to - from) * e);
  });
}

Tween FloatTo(std::function<float()> getter, std::function<void(float)> setter, float to, float duration) {
  // The begin and step callbacks are separate closures, so they share the start value through this
  // cell.
  auto from = std::make_shared<float>(0.0f);
  return Tweens::Start(
      duration, [from, getter = std::move(getter)] { *from = getter ? getter() : 0.0f; },
      [from, to, setter = std::move(setter)](float e) {
        if (setter) setter(*from + (to - *from) * e);
      });
}

}  // namespace engine::tween
