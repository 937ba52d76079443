#pragma once

#include <functional>

#include "engine/tween/tween.h"

namespace engine::tween {

// A value from `from` to `to`, handed to `onStep` at every step (and at the end).
Tween FloatTo(float from, float to, float duration, std::function<void(float)> onStep);

// A property read through `getter` when the tween begins and written through `setter`.
Tween FloatTo(std::function<float()> getter, std::function<void(float)> setter, float to, float duration);

}  // namespace engine::tween
