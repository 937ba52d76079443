#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/foundation/event_params.h"
#include "client/foundation/mono_singleton.h"
#include "client/ui/msg_alert.h"
#include "client/ui/ui_base.h"

namespace ui {

// Owns the UI root's layers, the registry of pages by key and the back-stack of Normal pages.
// Main thread only.
class UIManager : public foundation::MonoSingleton<UIManager> {
 public:
  static constexpr const char* kTypeName = "UIManager";

  engine::GameObject* UIMain = nullptr;
  engine::GameObject* UICamera = nullptr;
  engine::GameObject* mRoot = nullptr;
  engine::GameObject* mBottom = nullptr;
  engine::GameObject* mNormal = nullptr;
  engine::GameObject* mPop = nullptr;
  engine::GameObject* mFore = nullptr;
  bool isOpenWait = false;
  // Last = top; a page may be on it more than once.
  std::vector<UIBase*> uiCacheQueue;

  // Finds "UIMain" and its "Camera", "Canvas" and layer children.
  void Init() override;
  // Those children's paths under "UIMain", the root of the view "UI/ui_root".
  static std::vector<std::string> RootPaths();
  static constexpr const char* kRootView = "UI/ui_root";

  // Registers a page and runs its InitEvent at once; a key is registered once only.
  void AddUICache(const std::string& panelname, std::unique_ptr<UIBase> ui);
  UIBase* Find(const std::string& panelname) const;
  // The pages in registration order.
  std::vector<std::pair<std::string, UIBase*>> Pages() const;

  template <typename T = UIBase>
  T* OpenPage(const std::string& pagename, const std::any& data = {}, const std::function<void()>& callback = {}) {
    return dynamic_cast<T*>(OpenPageBase(pagename, data, callback));
  }
  UIBase* OpenPageBase(const std::string& pagename, const std::any& data, const std::function<void()>& callback);
  void ClosePage(const std::string& pagename, bool release = false);
  void ClearUIQueue() { uiCacheQueue.clear(); }
  engine::GameObject* GetUIParent(UIType type) const;
  // Moves `go` under `parent` (its current parent when null) keeping its anchored 3D
  // position, size and scale; returns `go`, or null when there is none.
  engine::GameObject* SetAnchor(engine::GameObject* go, engine::GameObject* parent);

  void OpenWaitPage();
  void CloseWaitPage();
  void OpenAlert(const MsgAlert& alert);
  void CloseAlert();
  void OpenGameLoading(const std::any& data = {}, const std::function<void()>& callback = {});
  void CloseGameLoading();
  void ShowReconnect();
  void CloseReconnect();
  // Closes every page that is shown and shows the login page: the way out of a session that
  // cannot go on.
  void ReturnToLogin();
  // A toast: a new "UI/comm_toast" view under the Pop layer that rises and goes after
  // kToastSeconds of real time, long enough to read whatever the time scale.
  void OpenCommTips(const std::string& msg);
  static constexpr float kToastSeconds = 1.5f;

  // Drops every page and the layers (tests and the end of the run).
  void Reset();

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  void OnNetworkDisconnect(foundation::EventParams params);

  std::vector<std::pair<std::string, std::unique_ptr<UIBase>>> ui_recorder_;
  bool disconnectListening_ = false;
};

}  // namespace ui
