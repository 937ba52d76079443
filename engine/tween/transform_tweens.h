#pragma once

#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/tween/tween.h"

namespace engine {
class RectTransform;
class Graphic;
}  // namespace engine

namespace engine::tween {

// Tweens of a transform's placement. Their target is the transform (Tweens::Kill(&transform)
// stops them and leaves the fades of the object's graphics alone); they die with its object.
// Each reads its start value when it begins.
Tween MoveAnchored(RectTransform& transform, Vector2 to, float duration);  // keeps z
Tween MoveAnchored3D(RectTransform& transform, Vector3 to, float duration);
Tween ScaleTo(RectTransform& transform, Vector3 to, float duration);

// Shakes: `vibrato` oscillations over `duration`, `strength` the largest swing per axis,
// `randomness` in degrees the turn of each oscillation's direction from the one before,
// `fadeOut` a linear die-down. They run on linear time (ease Linear, unless set) and end
// exactly on the start value. Directions come from Tweens::random(), so a seed repeats them.
// Scale and position shake in the x-y plane; a float strength applies to x and y.
Tween ShakeScale(RectTransform& transform, float duration, Vector3 strength, int vibrato = 10, float randomness = 90,
                 bool fadeOut = true);
Tween ShakeScale(RectTransform& transform, float duration, float strength, int vibrato = 10, float randomness = 90,
                 bool fadeOut = true);
// About z only, so nothing tilts out of the screen plane; strength in degrees.
Tween ShakeRotation(RectTransform& transform, float duration, float strength, int vibrato = 10, float randomness = 90,
                    bool fadeOut = true);
// The local (anchored) position, in canvas units; `snapping` keeps it on whole units.
Tween ShakePosition(RectTransform& transform, float duration, Vector3 strength, int vibrato = 10, float randomness = 90,
                    bool snapping = false, bool fadeOut = true);
Tween ShakePosition(RectTransform& transform, float duration, float strength, int vibrato = 10, float randomness = 90,
                    bool snapping = false, bool fadeOut = true);

// The alpha of an image's or a text's colour. The target is the graphic.
Tween Fade(Graphic& graphic, float alpha, float duration);

}  // namespace engine::tween
