#pragma once

#include "engine/input/event_handlers.h"
#include "engine/ui/listener_list.h"
#include "engine/ui/selectable.h"

namespace engine {

// Calls its click listeners when clicked with the left button while interactable.
class Button : public Selectable, public PointerClickHandler, public PointerDownHandler, public PointerUpHandler {
 public:
  ListenerList<>& onClick() { return onClick_; }

  void OnPointerClick(PointerEventData& data) override;
  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;

 private:
  ListenerList<> onClick_;
};

}  // namespace engine
