#pragma once

#include "engine/core/component.h"
#include "engine/input/event_handlers.h"
#include "engine/math/vector2.h"
#include "engine/ui/listener_list.h"

namespace engine {

class GameObject;

// Scrolls `content` inside `viewport` (its own object when none is set) by dragging and by
// the wheel, kept inside the viewport's bounds. normalizedPosition is 0 at the left/bottom and
// 1 at the right/top end of the content.
class ScrollRect : public Component,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public ScrollHandler {
 public:
  GameObject* content() const { return content_; }
  void SetContent(GameObject* o) { content_ = o; }
  GameObject* viewport() const { return viewport_; }
  void SetViewport(GameObject* o) { viewport_ = o; }
  bool horizontal() const { return horizontal_; }
  void SetHorizontal(bool on) { horizontal_ = on; }
  bool vertical() const { return vertical_; }
  void SetVertical(bool on) { vertical_ = on; }
  // Canvas units per wheel step.
  float scrollSensitivity() const { return scrollSensitivity_; }
  void SetScrollSensitivity(float s) { scrollSensitivity_ = s; }

  Vector2 normalizedPosition() const;
  void SetNormalizedPosition(Vector2 p);
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetVerticalNormalizedPosition(float y);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  void SetHorizontalNormalizedPosition(float x);

  ListenerList<Vector2>& onValueChanged() { return onValueChanged_; }

  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;
  void OnScroll(PointerEventData& data) override;
  void Fields(FieldVisitor& v) override;

 private:
  GameObject* view() const;
  // Moves the content by `delta` canvas units of the viewport's space, clamped.
  void MoveContent(Vector2 delta);
  void Clamp();
  Vector2 ScreenToViewLocal(Vector2 screen) const;

  GameObject* content_ = nullptr;
  GameObject* viewport_ = nullptr;
  bool horizontal_ = false;
  bool vertical_ = true;
  float scrollSensitivity_ = 30;
  Vector2 dragStartPointer_;
  Vector2 dragStartContent_;
  bool dragging_ = false;
  ListenerList<Vector2> onValueChanged_;
};

}  // namespace engine
