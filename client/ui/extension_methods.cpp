/*
 * Places UI objects under a parent and computes points on an arc.
 */
#include "client/ui/extension_methods.h"

#include <algorithm>
#include <cmath>

namespace ui {

void ExtensionMethods::SetUILocation(engine::RectTransform& rect, engine::GameObject* parent, float x, float y) {
  if (parent) rect.SetParent(&parent->transform(), false);
  engine::Vector2 position = rect.anchoredPosition();
  // NaN is unequal even to itself, so a plain comparison with Keep would never match.
  if (!std::isnan(x)) position.x = x;
  if (!std::isnan(y)) position.y = y;
  rect.SetAnchoredPosition(position);
}

void ExtensionMethods::SetUILocation(engine::GameObject* go, engine::GameObject* parent, float x, float y) {
  if (go) SetUILocation(go->transform(), parent, x, y);
}

// At t = 0.5 the raise is 4 * height * 0.25, the full height; at 0 and 1 it is zero. Past 1 the
// blend stays at end while y keeps falling: t = 1.5 gives -3 * height.
engine::Vector3 ExtensionMethods::Parabola(engine::Vector3 start, engine::Vector3 end, float height, float t) {
  engine::Vector3 point = engine::Vector3::Lerp(start, end, std::clamp(t, 0.0f, 1.0f));
  point.y += 4 * height * (t - t * t);
  return point;
}

}  // namespace ui
