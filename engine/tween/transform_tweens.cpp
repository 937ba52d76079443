#include "engine/tween/transform_tweens.h"

#include <cmath>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/rect_transform.h"
#include "engine/tween/shake_curve.h"
#include "engine/tween/tweens.h"
#include "engine/ui/graphic.h"

namespace engine::tween {
namespace {

// A tween from the value read at its start to `to`, through `get` and `set`.
template <typename T, typename Get, typename Set>
Tween Between(RectTransform& transform, T to, float duration, Get get, Set set) {
  auto from = std::make_shared<T>();
  RectTransform* t = &transform;
  return Tweens::Start(
             duration, [from, t, get] { *from = get(*t); },
             [from, t, to, set](float e) { set(*t, *from + (to - *from) * e); })
      .SetTarget(t)
      .SetLink(t->gameObject());
}

enum class Axes { Z, XY };

template <typename Get, typename Set>
Tween Shake(RectTransform& transform, float duration, Vector3 strength, int vibrato, float randomness,
            bool snapping, bool fadeOut, Axes axes, Get get, Set set) {
  auto curve = std::make_shared<ShakeCurve>(axes == Axes::Z ? 1 : 2, vibrato, randomness, fadeOut, Tweens::random());
  auto start = std::make_shared<Vector3>();
  RectTransform* t = &transform;
  return Tweens::Start(
             duration, [start, t, get] { *start = get(*t); },
             [=](float e) {
               auto o = curve->Offset(e);
               Vector3 offset = axes == Axes::Z ? Vector3{0, 0, o[0] * strength.z}
                                                : Vector3{o[0] * strength.x, o[1] * strength.y, 0};
               if (snapping) offset = {std::round(offset.x), std::round(offset.y), std::round(offset.z)};
               set(*t, *start + offset);
             })
      .SetEase(Ease::Linear)
      .SetTarget(t)
      .SetLink(t->gameObject());
}

Vector3 Flat(float strength) { return {strength, strength, 0}; }

}  // namespace

Tween MoveAnchored(RectTransform& transform, Vector2 to, float duration) {
  return Between(
      transform, to, duration, [](RectTransform& t) { return t.anchoredPosition(); },
      [](RectTransform& t, Vector2 v) { t.SetAnchoredPosition(v); });
}

Tween MoveAnchored3D(RectTransform& transform, Vector3 to, float duration) {
  return Between(
      transform, to, duration, [](RectTransform& t) { return t.anchoredPosition3D(); },
      [](RectTransform& t, Vector3 v) { t.SetAnchoredPosition3D(v); });
}

Tween ScaleTo(RectTransform& transform, Vector3 to, float duration) {
  return Between(
      transform, to, duration, [](RectTransform& t) { return t.localScale(); },
      [](RectTransform& t, Vector3 v) { t.SetLocalScale(v); });
}

Tween ShakeScale(RectTransform& transform, float duration, Vector3 strength, int vibrato, float randomness,
                 bool fadeOut) {
  return Shake(
      transform, duration, strength, vibrato, randomness, false, fadeOut, Axes::XY,
      [](RectTransform& t) { return t.localScale(); }, [](RectTransform& t, Vector3 v) { t.SetLocalScale(v); });
}

Tween ShakeScale(RectTransform& transform, float duration, float strength, int vibrato, float randomness,
                 bool fadeOut) {
  return ShakeScale(transform, duration, Flat(strength), vibrato, randomness, fadeOut);
}

Tween ShakeRotation(RectTransform& transform, float duration, float strength, int vibrato, float randomness,
                    bool fadeOut) {
  return Shake(
      transform, duration, {0, 0, strength}, vibrato, randomness, false, fadeOut, Axes::Z,
      [](RectTransform& t) { return t.localEulerAngles(); },
      [](RectTransform& t, Vector3 v) { t.SetLocalEulerAngles(v); });
}

Tween ShakePosition(RectTransform& transform, float duration, Vector3 strength, int vibrato, float randomness,
                    bool snapping, bool fadeOut) {
  return Shake(
      transform, duration, strength, vibrato, randomness, snapping, fadeOut, Axes::XY,
      [](RectTransform& t) { return t.anchoredPosition3D(); },
      [](RectTransform& t, Vector3 v) { t.SetAnchoredPosition3D(v); });
}

Tween ShakePosition(RectTransform& transform, float duration, float strength, int vibrato, float randomness,
                    bool snapping, bool fadeOut) {
  return ShakePosition(transform, duration, Flat(strength), vibrato, randomness, snapping, fadeOut);
}

Tween Fade(Graphic& graphic, float alpha, float duration) {
  auto from = std::make_shared<float>(0.0f);
  Graphic* g = &graphic;
  return Tweens::Start(
             duration, [from, g] { *from = g->alpha(); },
             [from, g, alpha](float e) { g->SetAlpha(*from + (alpha - *from) * e); })
      .SetTarget(g)
      .SetLink(g->gameObject());
}

}  // namespace engine::tween
