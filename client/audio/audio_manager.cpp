/*
 * Plays one looping music track and a pool of one-shot effects, at levels kept in the settings
 * store. Init has to run first: before it PlayBGM returns silently and PlayAudioClip finds no
 * source. Both get their clips through GetAudio. SetVolume adjusts the music at once, while an
 * effect is given its level as it starts.
 */
#include "client/audio/audio_manager.h"

#include <algorithm>

#include "client/audio/audio_volume_name.h"
#include "client/content/ko_loader.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/resources/audio_clip.h"
#include "engine/settings/settings_store.h"

namespace audio {

namespace {

// Clips are named by their resource path ("Audio/denglu_BGM"); tracks are asked for by name.
std::string_view TrackName(const engine::AudioClip& clip) {
  // "Audio/denglu_BGM" gives "denglu_BGM"; a name without a slash is returned whole.
  std::string_view name = clip.name();
  const auto slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

}  // namespace

void AudioManager::Init() {
  // The music source doubles as the mark that Init has run; OnDestroy clears it.
  if (bgmAudioSource) return;
  bgmAudioSource = gameObject()->AddComponent<engine::AudioSource>();
  audioSourceManager.clear();
  // `num` is read here only, so changing it later does not resize the pool.
  for (int i = 1; i <= num; ++i) {
    engine::GameObject* child = engine::GameObject::Create("audioSource_" + std::to_string(i), gameObject());
    child->transform().SetPosition({0, 0, 0});
    audioSourceManager.push_back(child->AddComponent<AudioSourceManager>());
  }
  sound_volume = engine::SettingsStore::GetFloat(AudioVolumeName::SOUND_VOLUME, 1);
  sfx_volume = engine::SettingsStore::GetFloat(AudioVolumeName::SFX_VOLUME, 1);
  music_volume = engine::SettingsStore::GetFloat(AudioVolumeName::MUSIC_VOLUME, 1);
}

void AudioManager::PlayBGM(const std::string& name) {
  if (!bgmAudioSource) return;
  // Compares the assigned clip, not whether it is playing, so a stopped track is not started again
  // by its own name.
  if (const auto& current = bgmAudioSource->clip(); current && TrackName(*current) == name) return;
  std::shared_ptr<engine::AudioClip> clip = GetAudio(name, true);
  if (!clip) return;
  bgmAudioSource->SetClip(clip);
  bgmAudioSource->SetVolume(MusicLevel());
  bgmAudioSource->SetLoop(true);
  bgmAudioSource->Play();
}

void AudioManager::PlayAudioClip(const std::string& name) {
  std::shared_ptr<engine::AudioClip> clip = GetAudio(name, false);
  AudioSourceManager* source = GetEmptyAudioSource();
  if (!source) {
    engine::Log::Warning("没有空的AudioSource");
    return;
  }
  // A missing clip is passed on as null; PlayClip has to cope with it.
  source->PlayClip(clip, EffectLevel());
}

// Gives SetVolume and Volume one shared key table by returning which member a key stands for, or
// null for an unknown key.
float AudioManager::*AudioManager::Level(const std::string& key) {
  static constexpr std::pair<const char*, float AudioManager::*> kLevels[] = {
      {AudioVolumeName::SOUND_VOLUME, &AudioManager::sound_volume},
      {AudioVolumeName::SFX_VOLUME, &AudioManager::sfx_volume},
      {AudioVolumeName::MUSIC_VOLUME, &AudioManager::music_volume},
  };
  for (const auto& [name, member] : kLevels) {
    if (key == name) return member;
  }
  return nullptr;
}

void AudioManager::SetVolume(const std::string& key, float level) {
  const auto member = Level(key);
  if (!member) return;
  // The clamped value is what gets stored: 1.01 is kept as 1.
  this->*member = std::clamp(level, 0.0f, 1.0f);
  engine::SettingsStore::SetFloat(key, this->*member);
  if (bgmAudioSource) bgmAudioSource->SetVolume(MusicLevel());
}

float AudioManager::Volume(const std::string& key) const {
  const auto member = Level(key);
  // An unknown key reads as 0, the same as a muted level.
  return member ? this->*member : 0;
}

std::shared_ptr<engine::AudioClip> AudioManager::GetAudio(const std::string& name, bool /*loop*/) {
  return content::KoLoader::Instance()->Get<engine::AudioClip>("Audio/" + name);
}

AudioSourceManager* AudioManager::GetEmptyAudioSource() {
  // Searches in creation order, so the lowest-numbered idle source is reused first.
  for (AudioSourceManager* source : audioSourceManager) {
    if (!source->isPlaying()) return source;
  }
  return nullptr;
}

void AudioManager::OnDestroy() {
  MonoSingleton::OnDestroy();
  // The sources sit on this object and its children, so the pointers must not be used past its
  // destruction.
  bgmAudioSource = nullptr;
  audioSourceManager.clear();
}

}  // namespace audio
