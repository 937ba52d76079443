#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/audio/audio_source_manager.h"
#include "client/foundation/mono_singleton.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace audio {

// Background music and short sound effects by clip name ("Audio/" + name through the loader
// facade): one looping music source and `num` effect sources. Main thread only.
class AudioManager : public foundation::MonoSingleton<AudioManager> {
 public:
  static constexpr const char* kTypeName = "AudioManager";
  static constexpr float kMusicVolume = 0.8f;

  int num = 10;
  // Read from the settings store at Init, written by SetVolume. The master level scales both:
  // music plays at kMusicVolume x music x master, effects at sfx x master.
  float sound_volume = 1;
  float sfx_volume = 1;
  float music_volume = 1;
  engine::AudioSource* bgmAudioSource = nullptr;
  std::vector<AudioSourceManager*> audioSourceManager;

  // Makes the sources and reads the volume levels; a second call does nothing.
  void Init() override;
  // Switches the music to `name`, looping; the track already there is not restarted, and a
  // missing clip leaves the music as it is.
  void PlayBGM(const std::string& name);
  // Plays the effect `name` once on the first free effect source; dropped when all are busy.
  void PlayAudioClip(const std::string& name);
  // `loop` has no effect.
  std::shared_ptr<engine::AudioClip> GetAudio(const std::string& name, bool loop = false);
  AudioSourceManager* GetEmptyAudioSource();
  // Sets the level of one AudioVolumeName key (clamped to 0..1), keeps it in the settings store
  // and applies it to the music that plays; an unknown key changes nothing.
  void SetVolume(const std::string& key, float level);
  float Volume(const std::string& key) const;
  float MusicLevel() const { return kMusicVolume * music_volume * sound_volume; }
  float EffectLevel() const { return sfx_volume * sound_volume; }

 protected:
  void OnDestroy() override;

 private:
  static float AudioManager::*Level(const std::string& key);
};

}  // namespace audio
