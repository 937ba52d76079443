/*
 * Animates where a rect transform sits and how opaque a graphic is by handing small plans to the
 * tween runner. A public call builds a plan from a raw pointer and an end value or a shake curve;
 * Launch wraps it, registers it and tags it with a target and a link. The runner later calls the
 * plan's Begin once to read the start value, then Apply with an eased fraction at each step. Plans
 * do not own what they point to, so the link ends the tween when the owning object is destroyed.
 */
#include "engine/tween/transform_tweens.h"

#include <cmath>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/rect_transform.h"
#include "engine/tween/shake_curve.h"
#include "engine/tween/tween_core.h"
#include "engine/tween/tweens.h"
#include "engine/ui/graphic.h"

namespace engine::tween {
namespace {

// How a transform property is read and written.
struct AnchoredPosition {
  static Vector2 Get(const RectTransform& t) { return t.anchoredPosition(); }
  static void Set(RectTransform& t, Vector2 v) { t.SetAnchoredPosition(v); }
};
struct AnchoredPosition3D {
  static Vector3 Get(const RectTransform& t) { return t.anchoredPosition3D(); }
  static void Set(RectTransform& t, Vector3 v) { t.SetAnchoredPosition3D(v); }
};
struct LocalScale {
  static Vector3 Get(const RectTransform& t) { return t.localScale(); }
  static void Set(RectTransform& t, Vector3 v) { t.SetLocalScale(v); }
};
struct LocalRotation {
  static Vector3 Get(const RectTransform& t) { return t.localEulerAngles(); }
  static void Set(RectTransform& t, Vector3 v) { t.SetLocalEulerAngles(v); }
};

// From the value read when the tween begins to `to`.
template <typename Property, typename T>
struct Between {
  RectTransform* transform;
  T to;
  T from{};
  void Begin() { from = Property::Get(*transform); }
  // The fraction can leave 0..1 under an ease that overshoots, and the value then passes the ends:
  // from 0 to 50 with e = -0.1 gives -5.
  void Apply(float e) { Property::Set(*transform, from + (to - from) * e); }
};

// Adds the curve's offset to the value read at Begin, not to the current one, so offsets do not
// pile up from step to step. Other writes to the same property are overwritten while the shake
// runs.
template <typename Property>
struct Shaking {
  RectTransform* transform;
  ShakeCurve curve;
  Vector3 strength;
  bool aboutZ;
  bool snapping;
  Vector3 start{};
  void Begin() { start = Property::Get(*transform); }
  void Apply(float e) {
    auto o = curve.Offset(e);
    // The about-z form reads one channel of the curve and strength.z; the planar form reads two
    // channels and ignores strength.z. The channel count that Shake gives the curve has to match
    // this choice.
    Vector3 offset = aboutZ ? Vector3{0, 0, o[0] * strength.z} : Vector3{o[0] * strength.x, o[1] * strength.y, 0};
    // Rounds the offset and not the sum, so a zero offset gives back the exact start. An offset of
    // 2.6 from a start of 3 becomes 3 and shows 6.
    if (snapping) offset = {std::round(offset.x), std::round(offset.y), std::round(offset.z)};
    Property::Set(*transform, start + offset);
  }
};

struct Fading {
  Graphic* graphic;
  float to;
  float from = 0;
  void Begin() { from = graphic->alpha(); }
  void Apply(float e) { graphic->SetAlpha(from + (to - from) * e); }
};

// The target is the address that Tweens::Kill matches, so a fade and a move on one object can be
// stopped separately, while both carry that object as their link.
template <typename Plan>
Tween Launch(Plan plan, float duration, const void* target, GameObject* link) {
  return Tweens::Adopt(std::make_shared<detail::TweenOf<Plan>>(std::move(plan)), duration)
      .SetTarget(target)
      .SetLink(link);
}

template <typename Property, typename T>
Tween Move(RectTransform& transform, T to, float duration) {
  return Launch(Between<Property, T>{&transform, to}, duration, &transform, transform.gameObject());
}

template <typename Property>
Tween Shake(RectTransform& transform, float duration, Vector3 strength, int vibrato, float randomness, bool snapping,
            bool fadeOut, bool aboutZ) {
  // The curve gets the shared generator here, when the shake is made, although the start value
  // waits for Begin. The order of shake calls after a seed therefore matters.
  ShakeCurve curve(aboutZ ? 1 : 2, vibrato, randomness, fadeOut, Tweens::random());
  // The default ease would bend the timing of the oscillations, so linear replaces it; a caller
  // can still set another on the returned handle.
  return Launch(Shaking<Property>{&transform, std::move(curve), strength, aboutZ, snapping}, duration, &transform,
                transform.gameObject())
      .SetEase(Ease::Linear);
}

Vector3 Flat(float strength) { return {strength, strength, 0}; }

}  // namespace

Tween MoveAnchored(RectTransform& transform, Vector2 to, float duration) {
  return Move<AnchoredPosition>(transform, to, duration);
}

Tween MoveAnchored3D(RectTransform& transform, Vector3 to, float duration) {
  return Move<AnchoredPosition3D>(transform, to, duration);
}

Tween ScaleTo(RectTransform& transform, Vector3 to, float duration) {
  return Move<LocalScale>(transform, to, duration);
}

Tween ShakeScale(RectTransform& transform, float duration, Vector3 strength, int vibrato, float randomness,
                 bool fadeOut) {
  return Shake<LocalScale>(transform, duration, strength, vibrato, randomness, false, fadeOut, false);
}

Tween ShakeScale(RectTransform& transform, float duration, float strength, int vibrato, float randomness,
                 bool fadeOut) {
  return ShakeScale(transform, duration, Flat(strength), vibrato, randomness, fadeOut);
}

Tween ShakeRotation(RectTransform& transform, float duration, float strength, int vibrato, float randomness,
                    bool fadeOut) {
  // The strength goes into z, the one component an about-z shake reads.
  return Shake<LocalRotation>(transform, duration, {0, 0, strength}, vibrato, randomness, false, fadeOut, true);
}

Tween ShakePosition(RectTransform& transform, float duration, Vector3 strength, int vibrato, float randomness,
                    bool snapping, bool fadeOut) {
  return Shake<AnchoredPosition3D>(transform, duration, strength, vibrato, randomness, snapping, fadeOut, false);
}

Tween ShakePosition(RectTransform& transform, float duration, float strength, int vibrato, float randomness,
                    bool snapping, bool fadeOut) {
  return ShakePosition(transform, duration, Flat(strength), vibrato, randomness, snapping, fadeOut);
}

Tween Fade(Graphic& graphic, float alpha, float duration) {
  return Launch(Fading{&graphic, alpha}, duration, &graphic, graphic.gameObject());
}

}  // namespace engine::tween
