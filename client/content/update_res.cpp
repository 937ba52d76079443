/*
 * Connects the update page's widgets to the asset updater on the same object. Start looks the
 * widgets up by path and installs the updater's callbacks, which then drive the page: progress
 * moves the bar, completion loads the next scene, and failure opens the alert. From there the
 * player can retry, which runs the check again, or quit. A missing widget is tolerated, but
 * without an updater nothing runs.
 */
#include "client/content/update_res.h"

#include "client/content/ko_asset_updator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace content {
namespace {

// A missing child is logged; a child that lacks the component gives null silently.
template <typename T>
T* ComponentAt(engine::GameObject& root, std::string_view path) {
  engine::GameObject* child = root.Find(path);
  if (!child) engine::Log::Error("UpdateRes: the view has no {}", path);
  return child ? child->GetComponent<T>() : nullptr;
}

}  // namespace

// Returned by reference so that callers can replace the action.
std::function<void()>& UpdateRes::Quit() {
  static std::function<void()> quit = [] { engine::Engine::Quit(); };
  return quit;
}

void UpdateRes::Start() {
  engine::GameObject& root = *gameObject();
  txt_progress = ComponentAt<engine::Text>(root, "txt_progress");
  slider = ComponentAt<engine::Slider>(root, "Slider");
  txt_status_ = ComponentAt<engine::Text>(root, "txt_status");
  alert_ = root.Find("alert");
  if (auto* retry = ComponentAt<engine::Button>(root, "alert/panel/_bt_retry")) {
    retry->onClick().AddListener([this] { Retry(); });
  }
  if (auto* quit = ComponentAt<engine::Button>(root, "alert/panel/_bt_quit")) {
    quit->onClick().AddListener([] {
      // The action may have been set to empty, and calling an empty std::function throws.
      if (Quit()) Quit()();
    });
  }
  updator = root.GetComponent<KoAssetUpdator>();
  if (!updator) {
    engine::Log::Error("UpdateRes: no KoAssetUpdator beside it");
    return;
  }
  updator->CheckUpdator();
  if (txt_progress) txt_progress->gameObject()->SetActive(true);
  updator->onFieled = [this] { OnFailed(); };
  updator->onComplete = [this] { OnComplete(); };
  updator->onProgress = [this](ProgressEventArgsEx& args) { OnProgress(args); };
}

void UpdateRes::OnDestroy() {
  // The callbacks capture this page, so they must not outlive it in the updater.
  if (updator) {
    updator->onFieled = nullptr;
    updator->onComplete = nullptr;
    updator->onProgress = nullptr;
  }
  updator = nullptr;
}

void UpdateRes::OnProgress(ProgressEventArgsEx& args) {
  if (txt_progress) txt_progress->SetText(args.Text);
  // Percentage runs to 100 and the slider to 1, so 45 becomes 0.45.
  if (slider) slider->SetValueWithoutNotify(static_cast<float>(args.Percentage / 100.0));
  if (args.BytesReceived > 0) SetStatus("正在下载更新");
}

void UpdateRes::OnComplete() {
  SetStatus("更新完成");
  if (slider) slider->SetValueWithoutNotify(1.0f);
  engine::SceneManager::LoadScene(kNextScene);
}

void UpdateRes::OnFailed() {
  SetStatus("资源更新失败");
  if (alert_) alert_->SetActive(true);
}

void UpdateRes::Retry() {
  // The page is reset before the new check, so the reset cannot wipe out anything that check
  // reports.
  if (alert_) alert_->SetActive(false);
  SetStatus("正在检查资源更新");
  if (txt_progress) txt_progress->SetText("");
  if (slider) slider->SetValueWithoutNotify(0);
  if (updator) updator->CheckUpdator();
}

void UpdateRes::SetStatus(const char* text) {
  if (txt_status_) txt_status_->SetText(text);
}

}  // namespace content
