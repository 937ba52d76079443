#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/foundation/event_dispatcher.h"
#include "client/net/network_bridge.h"
#include "client/ui/ui_type.h"
#include "engine/core/game_object.h"

namespace ui {

class UIButtonHook;

// One widget of a page's view: its path inside the view and the member that holds it.
struct WidgetBinding {
  const char* path;
  engine::GameObject** member;
};

// A page: created once at boot and kept for the run. Its view is built at the first opening,
// hidden by a plain close and destroyed by a close with release.
class UIBase {
 public:
  UIBase() = default;
  UIBase(const UIBase&) = delete;
  UIBase& operator=(const UIBase&) = delete;
  // Unregisters the page's network handlers.
  virtual ~UIBase();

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
  // Wires the page's controls; the widgets of Widgets() are found by then.
  virtual void Init() = 0;
  // The widgets the page finds in its view, by path. Initialize fills the members before Init,
  // and the build checks every path against the view at uiPath (client/pages/README.md).
  virtual std::vector<WidgetBinding> Widgets() { return {}; }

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

  // Network handlers, registered from InitEvent at the page's registration and kept in the
  // page's table, so that the page's destruction unregisters them. The one rule: a handler
  // added with AddMsgHandler is called from registration on, whether the view is built or
  // not, and touches no widget; a handler added with AddViewHandler is called only while the
  // view is built (ViewBuilt: from the first Initialize to a Release), so it uses the widgets
  // and whatever Init made without checking. Messages that come meanwhile are not replayed:
  // the next opening's Refresh draws from the session data.
  template <typename Page>
  void AddMsgHandler(std::uint32_t id, void (Page::*method)(int code, const net::MessagePtr& message)) {
    AddMsgHandler(id, net::MsgHandler(static_cast<Page*>(this), method));
  }
  void AddMsgHandler(std::uint32_t id, const net::MsgHandler& handler);
  template <typename Page>
  void AddViewHandler(std::uint32_t id, void (Page::*method)(int code, const net::MessagePtr& message)) {
    auto* page = static_cast<Page*>(this);
    AddViewHandler(id, [page, method](int code, const net::MessagePtr& message) { (page->*method)(code, message); });
  }
  void AddViewHandler(std::uint32_t id, std::function<void(int code, const net::MessagePtr& message)> handler);
  bool ViewBuilt() const { return isInit && gameObject != nullptr; }
  // Unregisters every handler of the table.
  void RemoveMsgHandlers();
  std::size_t msgHandlerCount() const { return msgHandlers_.size(); }

 private:
  void AttachClose();
  void DetachClose();

  int closeListener_ = 0;
  engine::GameObject* closeListenerOn_ = nullptr;
  std::vector<std::pair<std::uint32_t, net::MsgHandler>> msgHandlers_;
};

}  // namespace ui
