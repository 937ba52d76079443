#pragma once

#include <optional>
#include <string_view>

namespace engine::tween {

// The curves of the usual set; the names are those of ParseEase ("Linear", "InBack", "OutQuad").
enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InElastic,
  OutElastic,
  InOutElastic,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased fraction at time fraction t (clamped to 0..1). Exactly 0 at t = 0 and 1 at t = 1, so
// a tween ends on its end value; between them Back and Elastic go past 0..1.
float Evaluate(Ease ease, float t);

std::optional<Ease> ParseEase(std::string_view name);
std::string_view ToString(Ease ease);

}  // namespace engine::tween
