#pragma once

#include <any>
#include <functional>
#include <map>
#include <string>

#include "client/foundation/event_dispatcher.h"
#include "client/ui/ui_type.h"
#include "engine/core/game_object.h"

namespace ui {

class UIButtonHook;

// A page: created once at boot and kept for the run. Its view is built at the first opening,
// hidden by a plain close and destroyed by a close with release.
class UIBase {
 public:
  UIBase() = default;
  UIBase(const UIBase&) = delete;
  UIBase& operator=(const UIBase&) = delete;
  virtual ~UIBase() = default;

  std::string uiPath;
  UIType uiType = UIType::Normal;
  UIMode uiMode = UIMode::None;
  bool isOpening = false;
  bool isInit = false;
  std::string pageName;
  engine::GameObject* gameObject = nullptr;
  // The page's subscriptions on the event bus, added while its view exists.
  std::map<std::string, foundation::EventDispatcher> uievents;
  // The page's close button, if its Init finds one.
  engine::GameObject* btn_close = nullptr;

  virtual void Dispose() { RemoveEvent(); }
  virtual void OnShow() {}
  virtual void OnHide() {}
  virtual void OnDestroy() {}
  virtual void Update(float /*dt*/) {}
  virtual void Refresh(const std::any& /*data*/) {}
  virtual void InitEvent() {}
  virtual void RemoveEvent() {}
  // Looks up the page's widgets in its view and wires its controls.
  virtual void Init() = 0;

  void Initialize();
  // Builds the view if needed, shows it and refreshes it; false when the view cannot be made.
  bool ShowPanel(const std::any& data);
  void Reopen(const std::any& data);
  void Active();
  void Deactive();
  void Release();
  void EventStart();
  void EventStop();
  // The view went away without Release.
  void Destroy();
  // The close button.
  void OnClose();

 private:
  void AttachClose();
  void DetachClose();

  int closeListener_ = 0;
  engine::GameObject* closeListenerOn_ = nullptr;
};

}  // namespace ui
