#include "engine/backend/device_audio_backend.h"

namespace engine {

AudioBackend::VoiceId DeviceAudioBackend::Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop) {
  // The device only reads the clip; its interface predates const clips.
  return static_cast<VoiceId>(device_.Play(std::const_pointer_cast<AudioClip>(clip), loop, volume));
}

}  // namespace engine
