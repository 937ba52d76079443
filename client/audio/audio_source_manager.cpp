#include "client/audio/audio_source_manager.h"

#include "client/foundation/timer.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/resources/audio_clip.h"

namespace audio {

void AudioSourceManager::Start() { EnsureSource(); }

engine::AudioSource* AudioSourceManager::EnsureSource() {
  // Also from PlayClip: an effect asked for in the frame the sources were made comes before Start.
  if (!audioSource) audioSource = gameObject()->GetComponent<engine::AudioSource>();
  if (!audioSource) audioSource = gameObject()->AddComponent<engine::AudioSource>();
  return audioSource;
}

bool AudioSourceManager::isPlaying() const { return audioSource && audioSource->isPlaying(); }

void AudioSourceManager::PlayClip(const std::shared_ptr<const engine::AudioClip>& clip, float volume) {
  if (!clip) {
    engine::Log::Warning("音效为空");
    return;
  }
  engine::AudioSource* source = EnsureSource();
  source->SetClip(clip);
  source->SetLoop(false);
  source->SetVolume(volume);
  source->Play();
  // One stop timer per source: an older one would cut this clip short.
  if (stopTimer != 0) foundation::Timer::Delete(stopTimer);
  stopTimer = foundation::Timer::Add(clip->length(), [this] {
    stopTimer = 0;
    if (audioSource) audioSource->Stop();
    return false;
  });
}

void AudioSourceManager::OnDestroy() {
  if (stopTimer != 0) foundation::Timer::Delete(stopTimer);
  stopTimer = 0;
  audioSource = nullptr;
}

}  // namespace audio
