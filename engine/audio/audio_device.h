#pragma once

#include <cstdint>
#include <memory>

namespace engine {

class AudioClip;

// A sound that was started on the device; 0 is none.
using VoiceId = std::int64_t;

// A sound card's mixer (SDL_mixer). The audio sources reach it through DeviceAudioBackend.
// Main thread only.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // Starts `clip` from its beginning at `volume` (0..1); 0 when it cannot play.
  virtual VoiceId Play(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual void SetVolume(VoiceId voice, float volume) = 0;
  // False once a one-shot voice has played to its end or was stopped.
  virtual bool IsPlaying(VoiceId voice) const = 0;
  // Seconds into the clip (a looping voice starts again at 0); 0 when not playing.
  virtual float Time(VoiceId voice) const = 0;
  // Once a frame with the unscaled delta: clips play on the real clock, a time scale of 0
  // does not hold them.
  virtual void Update(float unscaledDelta) = 0;
  virtual const char* name() const = 0;
};

}  // namespace engine
