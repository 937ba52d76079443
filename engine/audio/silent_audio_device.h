#pragma once

#include <map>

#include "engine/audio/audio_device.h"

namespace engine {

// Plays nothing and keeps time: a voice is playing until its clip's length has passed on the
// unscaled clock (never, when looping), so audio logic is tested without a sound card.
class SilentAudioDevice : public AudioDevice {
 public:
  VoiceId Play(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  bool IsPlaying(VoiceId voice) const override;
  float Time(VoiceId voice) const override;
  void Update(float unscaledDelta) override;
  const char* name() const override { return "silent"; }

  float VolumeOf(VoiceId voice) const;
  int playingCount() const { return static_cast<int>(voices_.size()); }

 private:
  struct Voice {
    double length = 0;
    double elapsed = 0;
    bool loop = false;
    float volume = 1;
  };
  VoiceId next_ = 1;
  std::map<VoiceId, Voice> voices_;
};

}  // namespace engine
