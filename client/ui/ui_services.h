#pragma once

#include <functional>
#include <string>

namespace engine {
class GameObject;
}

namespace ui {

// What the UI asks of the loader and the audio manager. The boot points these at KoLoader
// and AudioManager; tests point them at their own views and a recorder.
struct UIServices {
  // Instantiates the view asset at `path` under `parent`; null when there is none.
  std::function<engine::GameObject*(const std::string& path, engine::GameObject* parent)> instantiate;
  // Plays a sound effect by clip name ("anniu_button").
  std::function<void(const std::string& clip)> playEffect;
  // Ends the application (the quitting alerts, the privacy page's no button).
  std::function<void()> quit;

  static UIServices& Get();
};

void PlaySoundEffect(const std::string& clip);

}  // namespace ui
