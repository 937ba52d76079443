/*
 * Takes one frame's queued input and turns it into handler calls on UI objects. ProcessFrame feeds
 * each event to Process, which leads to Move, Down, Up, Scroll or ExitAll; they share data_, the
 * record of what the one pointer is over, has pressed and drags. Move finds the hit, updates enter
 * and exit, then handles the drag, and Down runs it first so that the hit is current. The record
 * holds plain object pointers, so Forget must clear them when an object is destroyed.
 */
#include "engine/input/event_system.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/event_handlers.h"
#include "engine/input/execute_events.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_camera.h"

namespace engine {
namespace {

EventSystem* g_current = nullptr;

// Presses closer together than this count as a multiple click.
constexpr float kMultiClickSeconds = 0.3f;

// Walks up from a, and for each object on the way walks up from b, so the first match is the
// deepest shared one. Two siblings give their parent; an object and its own child give the object
// itself. Null when either is null or the trees are separate.
GameObject* CommonRoot(GameObject* a, GameObject* b) {
  for (GameObject* x = a; x; x = x->parent()) {
    for (GameObject* y = b; y; y = y->parent()) {
      if (x == y) return x;
    }
  }
  return nullptr;
}

}  // namespace

EventSystem* EventSystem::current() { return g_current; }

void EventSystem::Awake() {
  if (g_current && g_current != this)
    Log::Warning("a second event system on {} replaces the first", gameObject()->name());
  g_current = this;
  hook_ = Engine::AddHook(FramePhase::Input, [this] { ProcessFrame(); });
  destroyListener_ = Engine::AddObjectDestroyedListener([this](GameObject* o) { Forget(o); });
}

// Both registrations capture this, so they must go with the component. A system that was already
// replaced leaves the newer one current.
void EventSystem::OnDestroy() {
  Engine::RemoveHook(hook_);
  Engine::RemoveDestroyedListener(destroyListener_);
  if (g_current == this) g_current = nullptr;
}

void EventSystem::Forget(GameObject* o) {
  for (GameObject** p : {&data_.pointerEnter, &data_.pointerPress, &data_.rawPointerPress, &data_.pointerDrag,
                         &data_.pointerCurrentRaycast, &selected_}) {
    if (*p == o) *p = nullptr;
  }
  if (data_.pointerDrag == nullptr) data_.dragging = false;
  std::erase(data_.hovered, o);
}

Graphic* EventSystem::RaycastGraphic(Vector2 screen) {
  // Canvases are asked from the back of the list, so the last one in it wins; within a canvas the
  // first match from the front is taken.
  auto canvases = Canvas::All();
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    Graphic* hit = (*it)->FindFrontToBack(screen, [screen](Graphic& g) {
      return g.raycastTarget() && g.ContainsScreenPoint(screen) && CanvasGroup::AllowsRaycast(g.gameObject());
    });
    if (hit) return hit;
  }
  return nullptr;
}

GameObject* EventSystem::Raycast(Vector2 screen) {
  Graphic* g = RaycastGraphic(screen);
  return g ? g->gameObject() : nullptr;
}

// At a scale factor of 2 the 10 canvas units become 20 pixels, the unit of the pointer positions.
float EventSystem::dragThresholdPixels() const { return kDragThresholdCanvasUnits * UICamera::scaleFactor(); }

void EventSystem::SetSelectedGameObject(GameObject* object) {
  if (object == selected_) return;
  BaseEventData base;
  if (selected_) {
    GameObject* old = selected_;
    selected_ = nullptr;
    ExecuteEvents::Execute<DeselectHandler>(old, [&](DeselectHandler& h) { h.OnDeselect(base); });
  }
  selected_ = object;
  base.selectedObject = object;
  if (object) ExecuteEvents::Execute<SelectHandler>(object, [&](SelectHandler& h) { h.OnSelect(base); });
}

void EventSystem::ProcessFrame() {
  // Only the current one takes the input; a second one stays quiet.
  if (g_current != this || !isActiveAndEnabled()) return;
  Input::Poll();
  // Move sets this; if none ran, the refresh below repeats the last position, which gives a zero
  // delta and so no OnDrag.
  movedThisFrame_ = false;
  for (const auto& e : Input::TakeEvents()) {
    // A throwing handler ends only its own event; the rest of the queue still runs.
    try {
      Process(e);
    } catch (const std::exception& ex) {
      Log::Error("pointer event failed: {}", ex.what());
    }
  }
  // Things move under a still pointer; what it is over is looked at every frame.
  if (present_ && !movedThisFrame_) Move(data_.position);
  if (selected_) {
    BaseEventData base;
    base.selectedObject = selected_;
    ExecuteEvents::Execute<UpdateSelectedHandler>(selected_,
                                                  [&](UpdateSelectedHandler& h) { h.OnUpdateSelected(base); });
  }
}

void EventSystem::Process(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::PointerMove:
      Move(e.position);
      break;
    case InputEvent::Kind::PointerDown:
      Down(e);
      break;
    case InputEvent::Kind::PointerUp:
      Up(e);
      break;
    case InputEvent::Kind::PointerLeave:
      ExitAll();
      // Stops the per-frame refresh, which would otherwise enter the objects at the last position
      // again.
      present_ = false;
      break;
    case InputEvent::Kind::Scroll:
      Scroll(e);
      break;
    case InputEvent::Kind::Text:
      if (selected_)
        ExecuteEvents::Execute<TextInputHandler>(selected_, [&](TextInputHandler& h) { h.OnTextInput(e.text); });
      break;
    case InputEvent::Kind::Key:
      if (selected_) ExecuteEvents::Execute<TextInputHandler>(selected_, [&](TextInputHandler& h) { h.OnKey(e.key); });
      break;
  }
}

void EventSystem::Move(Vector2 position) {
  movedThisFrame_ = true;
  present_ = true;
  data_.delta = position - data_.position;
  data_.position = position;
  Input::SetPointerState(position, data_.button, pressed_);
  GameObject* hit = Raycast(position);
  data_.pointerCurrentRaycast = hit;
  HandleEnterExit(hit);
  if (pressed_) ProcessDrag();
}

void EventSystem::HandleEnterExit(GameObject* hit) {
  // With no old or no new hit there is no shared parent, so everything is exited; a new hit then
  // has its whole chain entered, since CommonRoot gives null.
  if (!hit || !data_.pointerEnter) {
    ExitAll();
    if (!hit) return;
  }
  if (data_.pointerEnter == hit) return;
  GameObject* common = CommonRoot(data_.pointerEnter, hit);
  if (data_.pointerEnter) {
    // Goes from the old hit up to the shared parent but not into it: moving between two siblings
    // exits one and enters the other, and their parent hears nothing.
    for (GameObject* t = data_.pointerEnter; t && t != common;) {
      GameObject* parent = t->parent();  // a handler may move t
      ExecuteEvents::Execute<PointerExitHandler>(t, [&](PointerExitHandler& h) { h.OnPointerExit(data_); });
      std::erase(data_.hovered, t);
      t = parent;
    }
  }
  data_.pointerEnter = hit;
  // The chain is collected first because an enter handler may reparent objects while it runs.
  std::vector<GameObject*> entered;
  for (GameObject* t = hit; t && t != common; t = t->parent()) entered.push_back(t);
  for (GameObject* t : entered) {
    data_.hovered.push_back(t);
    ExecuteEvents::Execute<PointerEnterHandler>(t, [&](PointerEnterHandler& h) { h.OnPointerEnter(data_); });
  }
}

void EventSystem::ExitAll() {
  // Innermost first: up the chain from what the pointer was over, then anything left.
  std::vector<GameObject*> hovered;
  for (GameObject* t = data_.pointerEnter; t; t = t->parent()) {
    if (std::find(data_.hovered.begin(), data_.hovered.end(), t) != data_.hovered.end()) hovered.push_back(t);
  }
  for (GameObject* t : data_.hovered) {
    if (std::find(hovered.begin(), hovered.end(), t) == hovered.end()) hovered.push_back(t);
  }
  data_.hovered.clear();
  for (GameObject* t : hovered) {
    ExecuteEvents::Execute<PointerExitHandler>(t, [&](PointerExitHandler& h) { h.OnPointerExit(data_); });
  }
  data_.pointerEnter = nullptr;
}

void EventSystem::ProcessDrag() {
  if (!data_.pointerDrag) return;
  // Measured from the press point, not from the last position, so slow movement adds up: steps of
  // 4 pixels at scale 1 begin the drag on the third, at 12.
  if (!data_.dragging && Vector2::Distance(data_.pressPosition, data_.position) >= dragThresholdPixels()) {
    data_.dragging = true;
    ExecuteEvents::Execute<BeginDragHandler>(data_.pointerDrag, [&](BeginDragHandler& h) { h.OnBeginDrag(data_); });
    // Something else took the press: it will not see a click.
    if (data_.pointerPress && data_.pointerPress != data_.pointerDrag) {
      ExecuteEvents::Execute<PointerUpHandler>(data_.pointerPress, [&](PointerUpHandler& h) { h.OnPointerUp(data_); });
      data_.eligibleForClick = false;
      data_.pointerPress = nullptr;
      data_.rawPointerPress = nullptr;
    }
  }
  if (data_.dragging && data_.pointerDrag && (data_.delta.x != 0 || data_.delta.y != 0)) {
    ExecuteEvents::Execute<DragHandler>(data_.pointerDrag, [&](DragHandler& h) { h.OnDrag(data_); });
  }
}

void EventSystem::Down(const InputEvent& e) {
  touch_ = e.touch;
  data_.button = e.button;
  // Brings enter, exit and the hit up to date before this press is recorded; the movement is then
  // wiped so that the press carries no delta.
  Move(e.position);
  data_.delta = {};
  data_.pressPosition = e.position;
  data_.eligibleForClick = true;
  data_.dragging = false;
  data_.used = false;
  pressed_ = true;
  Input::SetPointerState(e.position, e.button, true);
  GameObject* hit = data_.pointerCurrentRaycast;

  GameObject* press =
      ExecuteEvents::ExecuteHierarchy<PointerDownHandler>(hit, [&](PointerDownHandler& h) { h.OnPointerDown(data_); });
  // An object that only handles clicks can be the press target too, so that Up can match it.
  if (!press) press = ExecuteEvents::GetEventHandler<PointerClickHandler>(hit);
  const float now = Time::realtimeSinceStartup();
  if (press && press == data_.pointerPress && now - data_.clickTime < kMultiClickSeconds) {
    ++data_.clickCount;
  } else {
    data_.clickCount = 1;
  }
  data_.clickTime = now;
  data_.pointerPress = press;
  data_.rawPointerPress = hit;

  // The press selects what it landed on (an input field), or clears the selection.
  SetSelectedGameObject(ExecuteEvents::GetEventHandler<SelectHandler>(hit));
  data_.selectedObject = selected_;

  // Only a candidate until ProcessDrag sees the threshold passed; it may be a parent of the press
  // target, such as a list around a button.
  data_.pointerDrag = ExecuteEvents::GetEventHandler<DragHandler>(hit);
  if (data_.pointerDrag) {
    ExecuteEvents::Execute<InitializePotentialDragHandler>(
        data_.pointerDrag, [&](InitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data_); });
  }
}

void EventSystem::Up(const InputEvent& e) {
  if (!pressed_) {
    Move(e.position);
    return;
  }
  // Updates the position here instead of through Move, so that the release sends no OnDrag and
  // enter and exit wait until the end.
  data_.delta = e.position - data_.position;
  data_.position = e.position;
  pressed_ = false;
  Input::SetPointerState(e.position, e.button, false);
  GameObject* hit = Raycast(e.position);
  data_.pointerCurrentRaycast = hit;

  if (data_.pointerPress) {
    ExecuteEvents::Execute<PointerUpHandler>(data_.pointerPress, [&](PointerUpHandler& h) { h.OnPointerUp(data_); });
  }
  // Looked up from the release point; press and release may hit different children as long as both
  // lead to the same object.
  GameObject* clickHandler = ExecuteEvents::GetEventHandler<PointerClickHandler>(hit);
  if (data_.pointerPress && data_.pointerPress == clickHandler && data_.eligibleForClick) {
    ExecuteEvents::Execute<PointerClickHandler>(data_.pointerPress,
                                                [&](PointerClickHandler& h) { h.OnPointerClick(data_); });
  }
  if (data_.pointerDrag && data_.dragging) {
    ExecuteEvents::ExecuteHierarchy<DropHandler>(hit, [&](DropHandler& h) { h.OnDrop(data_); });
  }
  // Tested again because a drop handler may have led Forget to clear the drag source.
  if (data_.pointerDrag && data_.dragging) {
    ExecuteEvents::Execute<EndDragHandler>(data_.pointerDrag, [&](EndDragHandler& h) { h.OnEndDrag(data_); });
  }
  data_.eligibleForClick = false;
  data_.pointerPress = nullptr;
  data_.rawPointerPress = nullptr;
  data_.pointerDrag = nullptr;
  data_.dragging = false;

  // A lifted finger hovers over nothing, so everything is exited; touch_ keeps what the press said
  // in case the release lacks the flag.
  if (e.touch || touch_) {
    ExitAll();
    present_ = false;
  } else {
    HandleEnterExit(hit);
  }
}

void EventSystem::Scroll(const InputEvent& e) {
  if (data_.position.x != e.position.x || data_.position.y != e.position.y || !present_) Move(e.position);
  data_.scrollDelta = e.scroll;
  ExecuteEvents::ExecuteHierarchy<ScrollHandler>(data_.pointerCurrentRaycast,
                                                 [&](ScrollHandler& h) { h.OnScroll(data_); });
  // Cleared so that later events do not carry an old scroll amount.
  data_.scrollDelta = {};
}

}  // namespace engine
