#pragma once

#include <cstdint>
#include <map>

#include "engine/audio/audio_backend.h"

namespace engine {

// Plays nothing aloud but keeps the time: each voice moves on by the unscaled frame delta (the
// fixed step under --fixed-dt) and ends when its clip's length is reached, or wraps when it
// loops. A voice started during a frame moves from the next frame on.
class SilentAudioBackend : public AudioBackend {
 public:
  VoiceId Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  void SetLoop(VoiceId voice, bool loop) override;
  bool IsPlaying(VoiceId voice) const override;
  float Position(VoiceId voice) const override;
  void Advance(float unscaledDeltaTime) override;

  int voiceCount() const { return static_cast<int>(voices_.size()); }
  float Volume(VoiceId voice) const;

 private:
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    float volume = 1;
    bool loop = false;
    float position = 0;
    std::int64_t startedFrame = 0;
  };
  std::map<VoiceId, Voice> voices_;
  VoiceId next_ = 1;
};

}  // namespace engine
