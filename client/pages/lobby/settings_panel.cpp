/*
 * Ties three volume sliders to the audio manager and shows the level of each as a percentage. Init
 * pairs every volume key with its slider and label in rows, so it has to run once the widgets are
 * bound; Refresh and RemoveEvent then walk the same rows. A moved slider writes its level to the
 * audio manager, while Refresh carries the levels the other way.
 */
#include "client/pages/lobby/settings_panel.h"

#include <cmath>

#include <fmt/format.h>

#include "client/audio/audio_manager.h"
#include "client/audio/audio_volume_name.h"
#include "client/ui/privacy_panel.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_services.h"
#include "client/ui/ui_widgets.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"

namespace lobby {
namespace {

// Rounds to the nearest whole percent, halves away from zero: 0.125 becomes 12.5 and shows as
// "13%".
std::string Percent(float level) { return fmt::format("{}%", std::lround(level * 100)); }

}  // namespace

std::vector<ui::WidgetBinding> SettingsPanel::Widgets() {
  return {{"bg/_slider_music", &slider_music}, {"bg/_slider_sfx", &slider_sfx}, {"bg/_slider_sound", &slider_sound},
          {"bg/_txt_music", &txt_music},       {"bg/_txt_sfx", &txt_sfx},       {"bg/_txt_sound", &txt_sound},
          {"bg/_bt_privacy", &bt_privacy},     {"bg/_bt_close", &btn_close}};
}

void SettingsPanel::Init() {
  using audio::AudioVolumeName;
  rows = {{AudioVolumeName::MUSIC_VOLUME, nullptr, txt_music},
          {AudioVolumeName::SFX_VOLUME, nullptr, txt_sfx},
          {AudioVolumeName::SOUND_VOLUME, nullptr, txt_sound}};
  engine::GameObject* sliders[] = {slider_music, slider_sfx, slider_sound};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Row& row = rows[i];
    row.slider = sliders[i] ? sliders[i]->GetComponent<engine::Slider>() : nullptr;
    // A row without a slider stays in the list, so Refresh still fills its label.
    if (!row.slider) continue;
    // Key and label are captured by value, so the listener does not depend on the rows vector. The
    // label is read back from the manager and shows the level it holds, not the raw slider value.
    row.slider->onValueChanged().AddListener([key = row.key, label = row.label](float level) {
      audio::AudioManager::Instance()->SetVolume(key, level);
      ui::SetLabel(label, Percent(audio::AudioManager::Instance()->Volume(key)));
    });
  }
  ui::AddClickListener(bt_privacy, [this] { OnPrivacy(); });
}

void SettingsPanel::Refresh(const std::any&) {
  auto* audio = audio::AudioManager::Instance();
  for (const Row& row : rows) {
    const float level = audio->Volume(row.key);
    // Set without notifying: otherwise the listener from Init would write the level straight back
    // to the audio manager.
    if (row.slider) row.slider->SetValueWithoutNotify(level);
    ui::SetLabel(row.label, Percent(level));
  }
}

void SettingsPanel::RemoveEvent() {
  for (const Row& row : rows) {
    if (row.slider) row.slider->onValueChanged().RemoveAllListeners();
  }
  if (!bt_privacy) return;
  if (auto* b = bt_privacy->GetComponent<engine::Button>()) b->onClick().RemoveAllListeners();
}

void SettingsPanel::OnPrivacy() {
  ui::PlaySoundEffect("anniu_button");
  ui::UIManager::Instance()->OpenPage(ui::UIPanleName::privacy_panel, ui::PrivacyPanel::TextOnly{});
}

}  // namespace lobby
