#pragma once

#include <limits>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/rect_transform.h"
#include "engine/math/vector3.h"

namespace ui {

// Helpers every page uses.
struct ExtensionMethods {
  static constexpr float kKeep = std::numeric_limits<float>::quiet_NaN();

  // Moves the object under `parent` if one is given (keeping its local placement), then sets
  // its anchored position; a NaN coordinate keeps the current value.
  static void SetUILocation(engine::RectTransform& rect, engine::GameObject* parent, float x, float y);
  static void SetUILocation(engine::GameObject* go, engine::GameObject* parent, float x, float y);

  // The component T of the descendant at a slash path, or null.
  template <typename T>
  static T* GetScript(const engine::GameObject* go, std::string_view path) {
    if (!go) return nullptr;
    const engine::GameObject* found = path.empty() ? go : go->Find(path);
    return found ? found->GetComponent<T>() : nullptr;
  }

  // The straight blend from start to end at t (clamped to 0..1), raised by
  // 4 * height * (t - t * t) on y with t as given.
  static engine::Vector3 Parabola(engine::Vector3 start, engine::Vector3 end, float height, float t);
};

}  // namespace ui
