#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/audio/audio.h"

namespace engine {

bool AudioSource::OwnsVoice() const { return voice_ != 0 && generation_ == Audio::generation(); }

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
  if (clip == clip_) return;
  Stop();
  clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (OwnsVoice()) Audio::backend().SetVolume(voice_, volume_);
}

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  if (OwnsVoice()) Audio::backend().SetLoop(voice_, loop_);
}

void AudioSource::Play() {
  Stop();
  if (!clip_ || !isActiveAndEnabled()) return;
  voice_ = Audio::backend().Play(clip_, volume_, loop_);
  generation_ = Audio::generation();
}

void AudioSource::Stop() {
  if (OwnsVoice()) Audio::backend().Stop(voice_);
  voice_ = 0;
}

bool AudioSource::isPlaying() const { return OwnsVoice() && Audio::backend().IsPlaying(voice_); }

float AudioSource::time() const { return isPlaying() ? Audio::backend().Position(voice_) : 0; }

void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

}  // namespace engine
