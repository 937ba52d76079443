#pragma once

#include "engine/input/event_handlers.h"
#include "engine/ui/listener_list.h"
#include "engine/ui/selectable.h"

namespace engine {

class GameObject;

// A value between min and max (0 and 1 by default), shown by stretching `fillRect` from the
// left and placing `handleRect`; pressing or dragging on it sets the value from the pointer.
class Slider : public Selectable, public PointerDownHandler, public DragHandler {
 public:
  float value() const { return value_; }
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  float normalizedValue() const;
  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  void SetRange(float min, float max);
  bool wholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool on);

  GameObject* fillRect() const { return fillRect_; }
  void SetFillRect(GameObject* o);
  GameObject* handleRect() const { return handleRect_; }
  void SetHandleRect(GameObject* o);

  ListenerList<float>& onValueChanged() { return onValueChanged_; }

  void OnPointerDown(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void Fields(FieldVisitor& v) override;
  void OnFieldsRead() override;

 protected:
  void Awake() override;

 private:
  float Clamp(float v) const;
  void SetFromPointer(Vector2 screen);
  void UpdateVisuals();

  float value_ = 0;
  float minValue_ = 0;
  float maxValue_ = 1;
  bool wholeNumbers_ = false;
  GameObject* fillRect_ = nullptr;
  GameObject* handleRect_ = nullptr;
  ListenerList<float> onValueChanged_;
};

}  // namespace engine
