#include "client/app/boot_managers.h"

#include <exception>

#include "client/audio/audio_manager.h"
#include "client/config/table_manager.h"
#include "client/content/ko_loader.h"
#include "client/ui/ui_components.h"
#include "engine/core/log.h"

namespace app {

bool BootManagers::InitTables() {
  try {
    config::TableManager::Instance()->Init();
    return true;
  } catch (const std::exception& e) {
    engine::Log::Error("config tables: {}", e.what());
    return false;
  }
}

void BootManagers::InitAudio() { audio::AudioManager::Instance()->Init(); }

void BootManagers::PlayMusic(const std::string& clip) { audio::AudioManager::Instance()->PlayBGM(clip); }

void BootManagers::PlayEffect(const std::string& clip) { audio::AudioManager::Instance()->PlayAudioClip(clip); }

engine::GameObject* BootManagers::Instantiate(const std::string& path, engine::GameObject* parent) {
  ui::RegisterUIComponents();
  return content::KoLoader::Instance()->Instantiate(path, parent);
}

}  // namespace app
