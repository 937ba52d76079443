#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/audio/audio_device.h"

struct Mix_Chunk;

namespace engine {

// Clips through SDL_mixer: each voice is a mixer channel; clips are decoded once and kept
// while their AudioClip lives.
class MixerAudioDevice : public AudioDevice {
 public:
  // Null, with the reason in the log, when no sound device opens.
  static std::unique_ptr<MixerAudioDevice> Open(int channels = 32);
  ~MixerAudioDevice() override;
  MixerAudioDevice(const MixerAudioDevice&) = delete;
  MixerAudioDevice& operator=(const MixerAudioDevice&) = delete;

  VoiceId Play(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  bool IsPlaying(VoiceId voice) const override;
  float Time(VoiceId voice) const override;
  void Update(float unscaledDelta) override;
  const char* name() const override { return "SDL_mixer"; }

 private:
  struct Decoded {
    std::weak_ptr<AudioClip> clip;
    Mix_Chunk* chunk = nullptr;
  };
  struct Channel {
    VoiceId voice = 0;
    double started = 0;  // seconds on the device's clock
    double length = 0;
    bool loop = false;
  };
  MixerAudioDevice() = default;
  Mix_Chunk* ChunkFor(const std::shared_ptr<AudioClip>& clip);
  int ChannelOf(VoiceId voice) const;

  std::map<const AudioClip*, Decoded> chunks_;
  std::vector<Channel> channels_;
  VoiceId next_ = 1;
  double clock_ = 0;
};

}  // namespace engine
