/*
 * Keeps the running voices in a map and moves them on in Advance. A voice stays in the map until
 * it ends or is stopped, so IsPlaying is a plain lookup, and an unknown or finished id is ignored
 * by the setters and reads as 0.
 */
#include "engine/audio/silent_audio_backend.h"

#include <cmath>

#include "engine/core/time.h"

namespace engine {

AudioBackend::VoiceId SilentAudioBackend::Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop) {
  if (!clip) return 0;
  // Ids count up from 1 and are not reused, which keeps 0 free for "not played".
  const VoiceId id = next_++;
  // The frame number lets Advance hold the voice still until the next frame.
  voices_[id] = {std::move(clip), volume, loop, 0, Time::frameCount()};
  return id;
}

void SilentAudioBackend::Stop(VoiceId voice) { voices_.erase(voice); }

void SilentAudioBackend::SetVolume(VoiceId voice, float volume) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.volume = volume;
}

void SilentAudioBackend::SetLoop(VoiceId voice, bool loop) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.loop = loop;
}

bool SilentAudioBackend::IsPlaying(VoiceId voice) const { return voices_.count(voice) > 0; }

float SilentAudioBackend::Position(VoiceId voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? 0 : it->second.position;
}

float SilentAudioBackend::Volume(VoiceId voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? 0 : it->second.volume;
}

void SilentAudioBackend::Advance(float dt) {
  const auto frame = Time::frameCount();
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = it->second;
    if (v.startedFrame < frame) v.position += dt;
    const float length = v.clip->length();
    if (v.position >= length) {
      // A looping clip of length 0 is erased as well, since fmod by 0 gives NaN.
      if (v.loop && length > 0) {
        // Keeps the overshoot, so loops do not drift.
        v.position = std::fmod(v.position, length);
      } else {
        it = voices_.erase(it);
        continue;
      }
    }
    ++it;
  }
}

}  // namespace engine
