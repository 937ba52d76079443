#pragma once

#include <string>
#include <vector>

#include "client/ui/ui_base.h"

namespace engine {
class Slider;
}

namespace lobby {

// The settings panel ("ui.settings_panel") that the main page's menu button opens: the music,
// sound-effect and master volume, each kept in the settings store under the key the audio
// manager reads at start, and the privacy text.
class SettingsPanel : public ui::UIBase {
 public:
  SettingsPanel() {
    uiPath = "UI/settings_panel";
    uiType = ui::UIType::Normal;
  }

  struct Row {
    const char* key;  // an audio::AudioVolumeName key
    engine::Slider* slider = nullptr;
    engine::GameObject* label = nullptr;
  };

  engine::GameObject* slider_music = nullptr;
  engine::GameObject* slider_sfx = nullptr;
  engine::GameObject* slider_sound = nullptr;
  engine::GameObject* txt_music = nullptr;
  engine::GameObject* txt_sfx = nullptr;
  engine::GameObject* txt_sound = nullptr;
  engine::GameObject* bt_privacy = nullptr;
  std::vector<Row> rows;

  std::vector<ui::WidgetBinding> Widgets() override;
  void Init() override;
  // Shows the levels the audio manager holds; the data is ignored.
  void Refresh(const std::any& data) override;
  void RemoveEvent() override;

  void OnPrivacy();
};

}  // namespace lobby
