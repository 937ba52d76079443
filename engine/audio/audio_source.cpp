/*
 * Ties a source to at most one voice on the current AudioDevice. voice_ holds its id, 0 for none,
 * and Play, a change of clip and the destructor all go through Stop, which ends the voice and
 * clears the id.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/core/field_visitor.h"

namespace engine {

AudioSource::~AudioSource() { Stop(); }

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  // Setting the same clip again leaves its voice playing.
  if (clip == clip_) return;
  Stop();
  clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (voice_) AudioDevice::Current().SetVolume(voice_, volume_);
}

void AudioSource::Play() {
  Stop();
  if (clip_) voice_ = AudioDevice::Current().Play(clip_, loop_, volume_);
}

void AudioSource::Stop() {
  if (voice_) AudioDevice::Current().Stop(voice_);
  voice_ = 0;
}

// voice_ stays set after a clip plays out, so the device is asked too.
bool AudioSource::isPlaying() const { return voice_ != 0 && AudioDevice::Current().IsPlaying(voice_); }

float AudioSource::time() const { return voice_ ? AudioDevice::Current().Time(voice_) : 0; }

void AudioSource::OnEnable() {
  if (playOnAwake_) Play();
}

void AudioSource::Fields(FieldVisitor& v) {
  v.Field("volume", volume_);
  v.Field("loop", loop_);
  v.Field("playOnAwake", playOnAwake_);
  // Values read in bypass SetVolume, so the range is enforced here.
  if (v.reading()) volume_ = std::clamp(volume_, 0.0f, 1.0f);
}

}  // namespace engine
