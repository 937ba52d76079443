#pragma once

#include <vector>

#include "engine/input/input.h"
#include "engine/math/vector2.h"

namespace engine {

class GameObject;

struct BaseEventData {
  virtual ~BaseEventData() = default;
  bool used = false;
  GameObject* selectedObject = nullptr;
};

// What a pointer handler is told. Positions are window pixels, origin bottom left.
struct PointerEventData : BaseEventData {
  Vector2 position;
  Vector2 pressPosition;
  Vector2 delta;
  Vector2 scrollDelta;
  InputButton button = InputButton::Left;
  GameObject* pointerEnter = nullptr;           // the object the pointer is over (the hit)
  GameObject* pointerPress = nullptr;           // the object that took the press
  GameObject* rawPointerPress = nullptr;        // the object hit at the press
  GameObject* pointerDrag = nullptr;            // the object being dragged
  GameObject* pointerCurrentRaycast = nullptr;  // the object hit now
  std::vector<GameObject*> hovered;             // every object the pointer is inside
  bool dragging = false;
  bool eligibleForClick = false;
  int clickCount = 0;
  float clickTime = 0;  // real time of the last press
};

}  // namespace engine
