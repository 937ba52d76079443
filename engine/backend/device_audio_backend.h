#pragma once

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_device.h"

namespace engine {

// Lets the audio sources play through a sound device (the SDL mixer). The device stays owned
// by the platform and outlives this backend.
class DeviceAudioBackend : public AudioBackend {
 public:
  explicit DeviceAudioBackend(AudioDevice& device) : device_(device) {}

  VoiceId Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop) override;
  void Stop(VoiceId voice) override { device_.Stop(voice); }
  void SetVolume(VoiceId voice, float volume) override { device_.SetVolume(voice, volume); }
  // The device fixes looping when a voice starts; sources set it before they play.
  void SetLoop(VoiceId, bool) override {}
  bool IsPlaying(VoiceId voice) const override { return device_.IsPlaying(voice); }
  float Position(VoiceId voice) const override { return device_.Time(voice); }
  void Advance(float unscaledDeltaTime) override { device_.Update(unscaledDeltaTime); }

 private:
  AudioDevice& device_;
};

}  // namespace engine
