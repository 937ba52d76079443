#pragma once

#include <cstdint>
#include <memory>

#include "engine/audio/audio_clip.h"

namespace engine {

// What plays the sound of the audio sources: a mixer with a window, or the silent backend
// in headless runs and tests. Each playing clip is a voice. Main thread only.
class AudioBackend {
 public:
  using VoiceId = std::int64_t;

  virtual ~AudioBackend() = default;

  // Starts the clip from its beginning; 0 when it cannot be played.
  virtual VoiceId Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual void SetVolume(VoiceId voice, float volume) = 0;
  virtual void SetLoop(VoiceId voice, bool loop) = 0;
  // False once a clip that does not loop has played out, and for voices it does not know.
  virtual bool IsPlaying(VoiceId voice) const = 0;
  // Seconds into the clip.
  virtual float Position(VoiceId voice) const = 0;
  // Once a frame, with the unscaled frame delta: audio plays on whatever the time scale.
  virtual void Advance(float unscaledDeltaTime) = 0;
};

}  // namespace engine
