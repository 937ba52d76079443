/*
 * Owns the pages and decides which are shown. Pages are registered by name through AddUICache,
 * opened by OpenPageBase under the layer of their type and closed by ClosePage. Normal pages also
 * enter uiCacheQueue, a stack of raw pointers whose last entry is brought forward when a normal
 * page closes; other types stay out of it. Init has to find the layers in the scene before a page
 * is opened, since GetUIParent hands them to ShowPanel. The wait mask, alert, loading and
 * reconnect calls are thin wrappers over the same open and close.
 */
#include "client/ui/ui_manager.h"

#include <algorithm>

#include "client/foundation/event_system.h"
#include "client/net/zo_network.h"
#include "client/ui/float_tip.h"
#include "client/ui/ui_on_destroy.h"
#include "client/ui/ui_services.h"
#include "engine/core/log.h"
#include "engine/core/rect_transform.h"
#include "engine/core/time.h"

namespace ui {
namespace {

struct RootPart {
  const char* path;
  engine::GameObject* UIManager::*member;
};

constexpr RootPart kRootParts[] = {
    {"Camera", &UIManager::UICamera},       {"Canvas", &UIManager::mRoot},    {"Canvas/Fixed", &UIManager::mBottom},
    {"Canvas/Normal", &UIManager::mNormal}, {"Canvas/Pop", &UIManager::mPop}, {"Canvas/Fore", &UIManager::mFore},
};

}  // namespace

std::vector<std::string> UIManager::RootPaths() {
  std::vector<std::string> paths;
  for (const auto& part : kRootParts) paths.emplace_back(part.path);
  return paths;
}

void UIManager::Init() {
  UIMain = engine::GameObject::FindRoot("UIMain");
  if (!UIMain) {
    engine::Log::Error("UIManager: the scene has no UIMain");
    return;
  }
  for (const auto& part : kRootParts) {
    this->*part.member = UIMain->Find(part.path);
    if (!(this->*part.member)) engine::Log::Error("UIManager: UIMain/{} is missing", part.path);
  }
  // A second Init looks the layers up again but must not subscribe twice, or one disconnect would
  // open the reconnect page twice.
  if (!disconnectListening_) {
    disconnectListening_ = true;
    foundation::EventSystem::AddListener(net::ZoNetwork::kDisconnectEvent,
                                         foundation::EventDispatcher(this, &UIManager::OnNetworkDisconnect));
  }
}

// The stream connection's loss action raises this after it has closed the socket.
void UIManager::OnNetworkDisconnect(foundation::EventParams) { ShowReconnect(); }

void UIManager::AddUICache(const std::string& panelname, std::unique_ptr<UIBase> ui) {
  if (!ui) return;
  if (Find(panelname)) {
    engine::Log::Error("UIManager: {} is registered already", panelname);
    return;
  }
  UIBase* page = ui.get();
  ui_recorder_.emplace_back(panelname, std::move(ui));
  page->InitEvent();
}

UIBase* UIManager::Find(const std::string& panelname) const {
  for (const auto& [name, page] : ui_recorder_) {
    if (name == panelname) return page.get();
  }
  return nullptr;
}

std::vector<std::pair<std::string, UIBase*>> UIManager::Pages() const {
  std::vector<std::pair<std::string, UIBase*>> pages;
  for (const auto& [name, page] : ui_recorder_) pages.emplace_back(name, page.get());
  return pages;
}

UIBase* UIManager::OpenPageBase(const std::string& pagename, const std::any& data,
                                const std::function<void()>& callback) {
  UIBase* page = Find(pagename);
  if (!page) {
    engine::Log::Error("找不到{}的实例", pagename);
    return nullptr;
  }
  const bool normal = page->uiType == UIType::Normal;
  auto takeBackEntry = [&] {
    if (!normal) return;
    // Finds the newest entry: with [A, B, A] that is index 2, and next(it).base() turns the
    // reverse iterator into a forward one to the same element, so the erase leaves [A, B].
    auto it = std::find(uiCacheQueue.rbegin(), uiCacheQueue.rend(), page);
    if (it != uiCacheQueue.rend()) uiCacheQueue.erase(std::next(it).base());
  };
  // Queued before the view is shown, so that pages opened or closed from within Init, OnShow or
  // Refresh find this one in its place; a failed opening takes the entry back.
  if (normal) uiCacheQueue.push_back(page);
  if (page->isOpening) {
    page->Reopen(data);
  } else {
    if (page->uiPath.empty()) {
      engine::Log::Error("uiPath 为空");
      takeBackEntry();
      return nullptr;
    }
    // The page's close button and destroy hook pass pageName to ClosePage, so it must be set
    // before the view exists.
    page->pageName = pagename;
    if (!page->ShowPanel(data)) takeBackEntry();
  }
  if (callback) callback();
  return page;
}

void UIManager::ClosePage(const std::string& pagename, bool release) {
  UIBase* page = Find(pagename);
  if (!page) return;
  // A hidden page has nothing to close, but with release its view, if still built, has to go.
  if (!page->isOpening && (!release || !page->isInit)) return;
  page->Deactive();
  // Every occurrence: a page opened twice while shown must not come back once closed.
  std::erase(uiCacheQueue, page);
  // With [A, B], closing B leaves A, which gets Active and so OnShow, but no Refresh: it shows
  // what it last drew. Closing A instead raises B again.
  if (page->uiType == UIType::Normal && !uiCacheQueue.empty()) uiCacheQueue.back()->Active();
  if (release) page->Release();
}

engine::GameObject* UIManager::GetUIParent(UIType type) const {
  switch (type) {
    case UIType::Bottom:
      return mBottom;
    case UIType::Fore:
      return mFore;
    case UIType::Pop:
      return mPop;
    default:
      return mNormal;
  }
}

engine::GameObject* UIManager::SetAnchor(engine::GameObject* go, engine::GameObject* parent) {
  if (!go) return nullptr;
  auto& rect = go->transform();
  const engine::Vector3 position = rect.anchoredPosition3D();
  const engine::Vector2 size = rect.sizeDelta();
  const engine::Vector3 scale = rect.localScale();
  engine::GameObject* target = parent ? parent : go->parent();
  rect.SetParent(target ? &target->transform() : nullptr, false);
  rect.SetAnchoredPosition3D(position);
  rect.SetSizeDelta(size);
  rect.SetLocalScale(scale);
  return go;
}

void UIManager::OpenWaitPage() {
  // Opens are not counted: several share one mask, and the first CloseWaitPage takes it down.
  if (isOpenWait) return;
  isOpenWait = true;
  OpenPage("game.comm_mask");
}

void UIManager::CloseWaitPage() {
  isOpenWait = false;
  ClosePage("game.comm_mask");
}

void UIManager::OpenAlert(const MsgAlert& alert) { OpenPage("game.comm_alert", alert); }
void UIManager::CloseAlert() { ClosePage("game.comm_alert"); }

void UIManager::OpenGameLoading(const std::any& data, const std::function<void()>& callback) {
  OpenPage("ui.game_loading", data, callback);
}
void UIManager::CloseGameLoading() { ClosePage("ui.game_loading"); }

void UIManager::ShowReconnect() { OpenPage("ui.reconnect"); }
void UIManager::CloseReconnect() { ClosePage("ui.reconnect"); }

void UIManager::ReturnToLogin() {
  const std::string login = "game.game_login";
  // Closing a normal page activates the last one left in uiCacheQueue for a moment; a page closed
  // earlier in the walk has left the queue and is not brought back.
  for (const auto& [name, page] : Pages()) {
    if (page->isOpening && name != login) ClosePage(name);
  }
  // The loop may have closed the mask without CloseWaitPage; a flag left true would make the next
  // OpenWaitPage return at once.
  isOpenWait = false;
  UIBase* page = Find(login);
  if (!page || !page->isOpening) OpenPage(login);
}

void UIManager::OpenCommTips(const std::string& msg) {
  auto& instantiate = UIServices::Get().instantiate;
  engine::GameObject* view = instantiate ? instantiate("UI/comm_toast", mPop) : nullptr;
  if (!view) return;
  // A toast is its own view outside the page list, so several can be up together; FloatTip
  // destroys it when its time is over.
  if (auto* tip = view->GetComponent<FloatTip>()) tip->Init(kToastSeconds, msg);
}

void UIManager::Update() {
  const float dt = engine::Time::deltaTime();
  // Goes by index, since an Update that registers a page may reallocate the vector; the page
  // itself stays put behind its unique_ptr.
  for (std::size_t i = 0; i < ui_recorder_.size(); ++i) {
    UIBase* page = ui_recorder_[i].second.get();
    if (page->isOpening) page->Update(dt);
  }
}

void UIManager::Reset() {
  // Cleared first, as its raw pointers would dangle once ui_recorder_ destroys the pages. The
  // disconnect subscription stays, with its flag, so a later Init does not add another.
  uiCacheQueue.clear();
  ui_recorder_.clear();
  isOpenWait = false;
  UIMain = UICamera = mRoot = mBottom = mNormal = mPop = mFore = nullptr;
}

void UIManager::OnDestroy() {
  MonoSingleton::OnDestroy();
  if (disconnectListening_) {
    foundation::EventSystem::RemoveListener(net::ZoNetwork::kDisconnectEvent,
                                            foundation::EventDispatcher(this, &UIManager::OnNetworkDisconnect));
  }
  // Views die with the scene; the pages must not reach for them from their destroy hooks.
  for (auto& [name, page] : ui_recorder_) {
    if (page->gameObject) {
      if (auto* hook = page->gameObject->GetComponent<UIOnDestroy>()) hook->destroyAction = nullptr;
    }
  }
}

}  // namespace ui
