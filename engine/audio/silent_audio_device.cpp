/*
 * Times voices instead of playing them, and holds the process-wide choice of device. Play copies
 * the clip's length into a voice, Update adds up elapsed time and drops one-shot voices that are
 * over. Current() returns the installed device or else the built-in silent one, and the frame hook
 * updates whichever is current when it runs.
 */
#include "engine/audio/silent_audio_device.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/resources/audio_clip.h"

namespace engine {

VoiceId SilentAudioDevice::Play(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) {
  if (!clip) return 0;
  const VoiceId id = next_++;
  voices_[id] = Voice{clip->length(), 0, loop, std::clamp(volume, 0.0f, 1.0f)};
  // An empty clip is over as soon as it starts.
  if (clip->length() <= 0) voices_.erase(id);
  // An empty clip still gets a nonzero id, though IsPlaying is already false for it.
  return id;
}

void SilentAudioDevice::Stop(VoiceId voice) { voices_.erase(voice); }

void SilentAudioDevice::SetVolume(VoiceId voice, float volume) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.volume = std::clamp(volume, 0.0f, 1.0f);
}

bool SilentAudioDevice::IsPlaying(VoiceId voice) const { return voices_.contains(voice); }

float SilentAudioDevice::Time(VoiceId voice) const {
  const auto it = voices_.find(voice);
  if (it == voices_.end()) return 0;
  const Voice& v = it->second;
  // A looping voice's elapsed time is not wrapped in Update: 10.25 s of a 1 s clip reads as 0.25
  // here. The length is above 0, as Play drops empty clips.
  return static_cast<float>(v.loop ? std::fmod(v.elapsed, v.length) : v.elapsed);
}

float SilentAudioDevice::VolumeOf(VoiceId voice) const {
  const auto it = voices_.find(voice);
  return it == voices_.end() ? 0 : it->second.volume;
}

void SilentAudioDevice::Update(float unscaledDelta) {
  for (auto it = voices_.begin(); it != voices_.end();) {
    // A negative delta counts as 0, so voices do not run backwards.
    it->second.elapsed += std::max(0.0f, unscaledDelta);
    if (!it->second.loop && it->second.elapsed >= it->second.length) {
      it = voices_.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {

struct Installed {
  SilentAudioDevice silent;
  AudioDevice* current = nullptr;
  Engine::HookId hook = 0;
};

Installed& I() {
  static Installed i;
  return i;
}

}  // namespace

AudioDevice& AudioDevice::Current() {
  auto& i = I();
  return i.current ? *i.current : i.silent;
}

// The device is not owned and must live as long as it is installed; null brings back the silent
// one.
void AudioDevice::Install(AudioDevice* device) { I().current = device; }

void AudioDevice::InstallFrameHook() {
  auto& i = I();
  // Removing the earlier hook first keeps a second call from advancing the device twice a frame.
  Engine::RemoveHook(i.hook);
  i.hook = Engine::AddHook(FramePhase::Input, [] { Current().Update(Time::unscaledDeltaTime()); });
}

}  // namespace engine
