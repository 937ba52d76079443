#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/input/pointer_event_data.h"

namespace engine {

class GameObject;
class Graphic;

// Turns the queued input into pointer events on the UI, once a frame in the Input phase.
// One pointer (a mouse or one finger). The hit is the topmost graphic under the pointer whose
// raycast flag is on, in draw order; inactive objects are never hit.
//
// On release the order is: up, click, drop, end drag, and for a finger exit after them.
// A drag begins once the pointer is 10 canvas units from the press; a release over the
// object that took the press is a click, after a drag of that same object too.
class EventSystem : public Component {
 public:
  static constexpr float kDragThresholdCanvasUnits = 10;

  static EventSystem* current();

  // The topmost hit at a screen point: its graphic's object, or null.
  static GameObject* Raycast(Vector2 screen);
  static Graphic* RaycastGraphic(Vector2 screen);

  GameObject* currentSelectedGameObject() const { return selected_; }
  void SetSelectedGameObject(GameObject* object);
  // The state of the one pointer (what the pointer is over, what it pressed and drags).
  const PointerEventData& pointer() const { return data_; }
  bool IsPointerOverGameObject() const { return data_.pointerEnter != nullptr; }

  // Handles one event at once (the frame's pass calls this for every queued event).
  void Process(const InputEvent& event);
  // Takes the queued events and refreshes what the pointer is over.
  void ProcessFrame();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Move(Vector2 position);
  void Down(const InputEvent& e);
  void Up(const InputEvent& e);
  void Scroll(const InputEvent& e);
  void HandleEnterExit(GameObject* hit);
  void ExitAll();
  void ProcessDrag();
  void Forget(GameObject* object);
  float dragThresholdPixels() const;

  PointerEventData data_;
  bool present_ = false;
  bool pressed_ = false;
  bool touch_ = false;
  bool movedThisFrame_ = false;
  GameObject* selected_ = nullptr;
  Engine::HookId hook_ = 0;
  Engine::HookId destroyListener_ = 0;
};

}  // namespace engine
