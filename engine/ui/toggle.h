#pragma once

#include "engine/input/event_handlers.h"
#include "engine/ui/listener_list.h"
#include "engine/ui/selectable.h"

namespace engine {

// An on/off switch: a click flips it; `graphic` (the check mark) shows while it is on.
class Toggle : public Selectable, public PointerClickHandler {
 public:
  bool isOn() const { return isOn_; }
  // Tells the listeners when the value changes.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  Graphic* graphic() const { return graphic_; }
  void SetGraphic(Graphic* g);

  ListenerList<bool>& onValueChanged() { return onValueChanged_; }

  void OnPointerClick(PointerEventData& data) override;
  void Fields(FieldVisitor& v) override;
  void OnFieldsRead() override { ShowState(); }

 protected:
  void Awake() override;

 private:
  void ShowState();
  bool isOn_ = false;
  Graphic* graphic_ = nullptr;
  ListenerList<bool> onValueChanged_;
};

}  // namespace engine
