/*
 * Ties each Ease to its name and its tweeny curve in one table that serves lookups both ways.
 * Evaluate and ToString index it by the enum's value, while ParseEase searches it by name, so the
 * rows have to stand in the order of the enum.
 */
#include "engine/tween/ease.h"

#include <tweeny/easing.h>

#include <algorithm>
#include <array>
#include <utility>

namespace engine::tween {
namespace {

using Curve = float (*)(float, float, float);

struct Entry {
  Ease ease;
  std::string_view name;
  Curve curve;
};

// The argument serves only to deduce its type E; the result is the address of that type's run for
// float. This turns the library's easing objects into plain function pointers that a table can
// hold.
template <typename E>
constexpr Curve Of(E) {
  return &E::template run<float>;
}

using tweeny::easing;

// Row i must hold the Ease of value i, or Find returns the wrong curve: InQuad has the value 4 and
// stands at index 4. A new Ease needs a row at its own place and a larger array size.
const std::array<Entry, 31> kEases{{
    {Ease::Linear, "Linear", [](float p, float a, float b) { return easing::linear.run<float>(p, a, b); }},
    {Ease::InSine, "InSine", Of(easing::sinusoidalIn)},
    {Ease::OutSine, "OutSine", Of(easing::sinusoidalOut)},
    {Ease::InOutSine, "InOutSine", Of(easing::sinusoidalInOut)},
    {Ease::InQuad, "InQuad", Of(easing::quadraticIn)},
    {Ease::OutQuad, "OutQuad", Of(easing::quadraticOut)},
    {Ease::InOutQuad, "InOutQuad", Of(easing::quadraticInOut)},
    {Ease::InCubic, "InCubic", Of(easing::cubicIn)},
    {Ease::OutCubic, "OutCubic", Of(easing::cubicOut)},
    {Ease::InOutCubic, "InOutCubic", Of(easing::cubicInOut)},
    {Ease::InQuart, "InQuart", Of(easing::quarticIn)},
    {Ease::OutQuart, "OutQuart", Of(easing::quarticOut)},
    {Ease::InOutQuart, "InOutQuart", Of(easing::quarticInOut)},
    {Ease::InQuint, "InQuint", Of(easing::quinticIn)},
    {Ease::OutQuint, "OutQuint", Of(easing::quinticOut)},
    {Ease::InOutQuint, "InOutQuint", Of(easing::quinticInOut)},
    {Ease::InExpo, "InExpo", Of(easing::exponentialIn)},
    {Ease::OutExpo, "OutExpo", Of(easing::exponentialOut)},
    {Ease::InOutExpo, "InOutExpo", Of(easing::exponentialInOut)},
    {Ease::InCirc, "InCirc", Of(easing::circularIn)},
    {Ease::OutCirc, "OutCirc", Of(easing::circularOut)},
    {Ease::InOutCirc, "InOutCirc", Of(easing::circularInOut)},
    {Ease::InElastic, "InElastic", Of(easing::elasticIn)},
    {Ease::OutElastic, "OutElastic", Of(easing::elasticOut)},
    {Ease::InOutElastic, "InOutElastic", Of(easing::elasticInOut)},
    {Ease::InBack, "InBack", Of(easing::backIn)},
    {Ease::OutBack, "OutBack", Of(easing::backOut)},
    {Ease::InOutBack, "InOutBack", Of(easing::backInOut)},
    {Ease::InBounce, "InBounce", Of(easing::bounceIn)},
    {Ease::OutBounce, "OutBounce", Of(easing::bounceOut)},
    {Ease::InOutBounce, "InOutBounce", Of(easing::bounceInOut)},
}};

// The index is not checked, so ease must be one of the enumerators.
const Entry& Find(Ease ease) { return kEases[static_cast<std::size_t>(ease)]; }

}  // namespace

float Evaluate(Ease ease, float t) {
  // The library's exponential curves stop a hair short of their ends; pin the ends.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // Run from 0 to 1, the curve gives the fraction itself: OutQuad at t = 0.5 gives 0.75.
  return Find(ease).curve(t, 0.0f, 1.0f);
}

// The match is exact, case included; an unknown or empty name gives nullopt.
std::optional<Ease> ParseEase(std::string_view name) {
  for (const auto& entry : kEases) {
    if (entry.name == name) return entry.ease;
  }
  return std::nullopt;
}

std::string_view ToString(Ease ease) { return Find(ease).name; }

}  // namespace engine::tween
