/*
 * Carries a page through its life: ShowPanel instantiates the view when there is none, Initialize
 * binds widgets and subscribes events, Active and Deactive show and hide, and Release or Destroy
 * lets the view go. UIManager keeps the queue of pages, so closing goes through its ClosePage
 * rather than straight to Deactive. Network handlers stay registered until the page's destruction,
 * event-bus listeners last from Initialize to Release, and the close-button listener from Active
 * to Deactive.
 */
#include "client/ui/ui_base.h"

#include "client/foundation/event_system.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_on_destroy.h"
#include "client/ui/ui_services.h"
#include "client/ui/ui_widgets.h"
#include "engine/core/log.h"
#include "engine/tween/tweens.h"
#include "engine/tween/value_tweens.h"
#include "engine/ui/canvas_group.h"

namespace ui {
namespace {

constexpr float kFadeInSeconds = 0.2f;

// Drawing only: the page is in place and takes clicks from its first frame.
void FadeIn(engine::GameObject* view) {
  auto* group = view->GetComponent<engine::CanvasGroup>();
  if (!group) group = view->AddComponent<engine::CanvasGroup>();
  // A page activated again within the 0.2 s would otherwise have two tweens writing the same
  // alpha.
  engine::tween::Tweens::Kill(group);
  group->SetAlpha(0);
  engine::tween::FloatTo([group] { return group->alpha(); }, [group](float a) { group->SetAlpha(a); }, 1,
                         kFadeInSeconds)
      .SetTarget(group)
      .SetLink(view)
      .SetUpdate(true);
}

}  // namespace

UIBase::~UIBase() { RemoveMsgHandlers(); }

void UIBase::AddMsgHandler(std::uint32_t id, const net::MsgHandler& handler) {
  net::NetworkBridge::Register(id, handler);
  msgHandlers_.emplace_back(id, handler);
}

void UIBase::AddViewHandler(std::uint32_t id, std::function<void(int, const net::MessagePtr&)> handler) {
  auto whenBuilt = [this, handler = std::move(handler)](int code, const net::MessagePtr& message) {
    // Tested at each message, not at registration, since the view comes and goes while the handler
    // stays registered.
    if (ViewBuilt()) handler(code, message);
  };
  AddMsgHandler(id, net::MsgHandler(std::move(whenBuilt)));
}

void UIBase::RemoveMsgHandlers() {
  for (const auto& [id, handler] : msgHandlers_) net::NetworkBridge::Unregister(id, handler);
  msgHandlers_.clear();
}

void UIBase::Initialize() {
  if (isInit) return;
  isInit = true;
  for (const auto& widget : Widgets()) *widget.member = gameObject->Find(widget.path);
  Init();
  // Comes after Init, so subscriptions that Init puts into uievents are added too. The map must
  // then stay as it is until EventStop, which walks it to remove them.
  EventStart();
  auto* view = gameObject;
  auto* hook = view->AddComponent<UIOnDestroy>();
  // The action checks the view: a released view that goes at the end of the frame must not
  // close the page whose new view was opened in the meantime.
  hook->destroyAction = [this, view] {
    if (gameObject == view) Destroy();
  };
}

bool UIBase::ShowPanel(const std::any& data) {
  auto* parent = UIManager::Instance()->GetUIParent(uiType);
  if (!gameObject) {
    auto& instantiate = UIServices::Get().instantiate;
    engine::GameObject* view = instantiate ? instantiate(uiPath, parent) : nullptr;
    if (!view) {
      engine::Log::Error("UIBase.ShowPanel----Path Not Found：{}", uiPath);
      return false;
    }
    gameObject = view;
    FillParent(view, parent);
    Initialize();
  }
  Active();
  // Comes after Active, so whatever OnShow resets is in place before the data is drawn.
  Refresh(data);
  return true;
}

void UIBase::Reopen(const std::any& data) {
  if (gameObject) gameObject->SetAsLastSibling();
  Refresh(data);
}

void UIBase::AttachClose() {
  DetachClose();
  if (!btn_close) return;
  closeListenerOn_ = btn_close;
  closeListener_ = AddClickListener(btn_close, [this] { OnClose(); });
}

void UIBase::DetachClose() {
  // The recorded button is used only while it is still the page's btn_close; one that went with
  // its view is not touched.
  if (closeListenerOn_ && closeListenerOn_ == btn_close) RemoveClickListener(closeListenerOn_, closeListener_);
  closeListenerOn_ = nullptr;
  closeListener_ = 0;
}

void UIBase::Active() {
  // One listener however often the page is activated: a page re-activated under a closed
  // one would otherwise close twice per click.
  AttachClose();
  isOpening = true;
  if (gameObject) {
    gameObject->SetActive(true);
    gameObject->SetAsLastSibling();
    FadeIn(gameObject);
  }
  OnShow();
}

void UIBase::Deactive() {
  DetachClose();
  isOpening = false;
  if (gameObject) gameObject->SetActive(false);
  OnHide();
}

void UIBase::Release() {
  Deactive();
  EventStop();
  if (gameObject) {
    // gameObject still equals the view here, so a hook that fired now would pass its check and
    // re-enter ClosePage.
    if (auto* hook = gameObject->GetComponent<UIOnDestroy>()) hook->destroyAction = nullptr;
    engine::GameObject::Destroy(gameObject);
  }
  gameObject = nullptr;
  btn_close = nullptr;
  isInit = false;
}

void UIBase::EventStart() {
  for (const auto& [name, handler] : uievents) foundation::EventSystem::AddListener(name, handler);
}

void UIBase::EventStop() {
  for (const auto& [name, handler] : uievents) foundation::EventSystem::RemoveListener(name, handler);
}

void UIBase::Destroy() {
  if (!isInit) return;
  // The view is going: nothing may touch it any more.
  gameObject = nullptr;
  btn_close = nullptr;
  closeListenerOn_ = nullptr;
  // isInit is still true, so ClosePage goes on to Release even for a hidden page; that drops the
  // event listeners and lets the next opening build a new view.
  if (UIManager::HasInstance()) UIManager::Instance()->ClosePage(pageName, true);
}

void UIBase::OnClose() {
  PlaySoundEffect("anniu_button");
  UIManager::Instance()->ClosePage(pageName, false);
}

}  // namespace ui
