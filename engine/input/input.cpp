/*
 * Collects input events in one process-wide state until a frame takes them as a batch. The small
 * helpers each fill in one event and hand it to Push, which appends under the mutex; Poll lets the
 * backend add its own, and TakeEvents then empties the queue. Pushing an event leaves the stored
 * pointer position and buttons alone: those change through SetPointerState and Reset.
 */
#include "engine/input/input.h"

#include <array>
#include <mutex>

#include "engine/core/reset_registry.h"

namespace engine {
namespace {

struct State {
  std::mutex mutex;  // a backend may push from its own thread
  std::vector<InputEvent> queue;
  std::function<void()> poll;
  Vector2 position;
  // Indexed by InputButton's value (Left 0, Right 1, Middle 2); a further button needs a larger
  // array.
  std::array<bool, 3> buttons{};
};

State& S() {
  static State s;
  return s;
}

}  // namespace

void Input::Push(InputEvent event) {
  std::lock_guard lock(S().mutex);
  S().queue.push_back(std::move(event));
}

void Input::PointerMove(Vector2 position) {
  InputEvent e;
  e.kind = InputEvent::Kind::PointerMove;
  e.position = position;
  Push(std::move(e));
}

void Input::PointerDown(Vector2 position, InputButton button, bool touch) {
  InputEvent e;
  e.kind = InputEvent::Kind::PointerDown;
  e.position = position;
  e.button = button;
  e.touch = touch;
  Push(std::move(e));
}

void Input::PointerUp(Vector2 position, InputButton button, bool touch) {
  InputEvent e;
  e.kind = InputEvent::Kind::PointerUp;
  e.position = position;
  e.button = button;
  e.touch = touch;
  Push(std::move(e));
}

void Input::Scroll(Vector2 position, Vector2 steps) {
  InputEvent e;
  e.kind = InputEvent::Kind::Scroll;
  e.position = position;
  e.scroll = steps;
  Push(std::move(e));
}

void Input::TypeText(std::string text) {
  InputEvent e;
  e.kind = InputEvent::Kind::Text;
  e.text = std::move(text);
  Push(std::move(e));
}

void Input::PressKey(KeyCode key) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.key = key;
  Push(std::move(e));
}

void Input::SetPoller(std::function<void()> poll) { S().poll = std::move(poll); }

void Input::Poll() {
  // Runs without the mutex held: the poller may call Push, which locks it, and one thread must not
  // lock a std::mutex twice.
  if (S().poll) S().poll();
}

std::vector<InputEvent> Input::TakeEvents() {
  std::lock_guard lock(S().mutex);
  auto events = std::move(S().queue);
  // A moved-from vector has unspecified contents, so this clear is what guarantees an empty queue.
  S().queue.clear();
  return events;
}

Vector2 Input::mousePosition() { return S().position; }

bool Input::GetMouseButton(InputButton button) { return S().buttons[static_cast<std::size_t>(button)]; }

void Input::SetPointerState(Vector2 position, InputButton button, bool down) {
  S().position = position;
  S().buttons[static_cast<std::size_t>(button)] = down;
}

// The poller stays installed across a reset.
void Input::Reset() {
  std::lock_guard lock(S().mutex);
  S().queue.clear();
  S().position = {};
  S().buttons = {};
}

namespace {
const ResetOnShutdown resetInput{"engine.Input", &Input::Reset};
}  // namespace

}  // namespace engine
