#pragma once

#include <functional>

#include "client/content/progress_event_args_ex.h"
#include "engine/core/component.h"

namespace engine {
class GameObject;
class Slider;
class Text;
}  // namespace engine

namespace content {

class KoAssetUpdator;

// The update page: runs the hot updater of its own object, shows its progress in
// "txt_progress" and "Slider", and loads the game's scene (build index 1) once the content
// is up to date. A failed update opens its "alert" with a retry and a way out.
class UpdateRes : public engine::Component {
 public:
  static constexpr int kNextScene = 1;

  engine::Text* txt_progress = nullptr;
  engine::Slider* slider = nullptr;
  KoAssetUpdator* updator = nullptr;
  // What the quit button does; the engine's quit by default.
  static std::function<void()>& Quit();

  void OnProgress(ProgressEventArgsEx& args);
  void OnComplete();
  void OnFailed();
  void Retry();

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void SetStatus(const char* text);

  engine::Text* txt_status_ = nullptr;
  engine::GameObject* alert_ = nullptr;
};

}  // namespace content
