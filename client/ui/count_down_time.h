#pragma once

#include <functional>
#include <string>

#include "client/ui/ui_component.h"

namespace engine {
class Text;
}

namespace ui {

// A count-down label on a text widget: ticks once a second of game time and shows mm:ss.
class CountDownTime : public UIComponent {
 public:
  engine::Text* txtTimer = nullptr;
  float second = 0;
  std::function<void()> callback;
  bool canCallback = false;

  // Sets the count and the action; the running tick goes on as it is.
  void SetParm(float countdown, bool canCallback, std::function<void()> action);
  void CancelTimer();

  // "{0:d2}:{1:d2}" of the whole minutes and the remaining whole seconds.
  static std::string Format(float seconds);

 protected:
  void OnEnable() override;
  void OnDestroy() override;

 private:
  bool Tick();
  void Show();

  int timerId_ = 0;
};

}  // namespace ui
