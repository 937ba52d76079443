#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/math/vector2.h"

namespace engine {

enum class InputButton { Left = 0, Right = 1, Middle = 2 };

enum class KeyCode { None = 0, Backspace, Delete, Return, Escape, Tab, Left, Right, Home, End };

// One thing the player did, in window pixels (origin bottom left). Backends and the script
// driver push these; the event system takes them at the start of the next frame.
struct InputEvent {
  enum class Kind { PointerMove, PointerDown, PointerUp, PointerLeave, Scroll, Text, Key };
  Kind kind = Kind::PointerMove;
  Vector2 position;
  InputButton button = InputButton::Left;
  bool touch = false;  // a finger: the pointer is gone after the release
  Vector2 scroll;      // wheel steps, y up
  std::string text;    // UTF-8 typed text
  KeyCode key = KeyCode::None;
};

class Input {
 public:
  static void Push(InputEvent event);
  static void PointerMove(Vector2 position);
  static void PointerDown(Vector2 position, InputButton button = InputButton::Left, bool touch = false);
  static void PointerUp(Vector2 position, InputButton button = InputButton::Left, bool touch = false);
  static void Scroll(Vector2 position, Vector2 steps);
  static void TypeText(std::string text);
  static void PressKey(KeyCode key);

  // The backend's event pump, called once a frame before the events are taken.
  static void SetPoller(std::function<void()> poll);
  static void Poll();
  static std::vector<InputEvent> TakeEvents();

  // The pointer as the event system last saw it.
  static Vector2 mousePosition();
  static bool GetMouseButton(InputButton button);
  static void Reset();

 private:
  friend class EventSystem;
  static void SetPointerState(Vector2 position, InputButton button, bool down);
};

}  // namespace engine
