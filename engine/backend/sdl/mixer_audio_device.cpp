/*
 * Plays clips through SDL_mixer and gives each started sound a voice id. Play decodes a clip once,
 * keeps the chunk for later plays and records the voice under the mixer channel it got. The other
 * calls look that channel up by id and do nothing, or return zero, when the voice is gone. Update
 * moves the clock that positions are measured by and frees finished channels.
 */
#include "engine/backend/sdl/mixer_audio_device.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/resources/audio_clip.h"

namespace engine {
namespace {
// Out-of-range volumes are clamped, then scaled to SDL_mixer's 0..128, so 0.5 becomes 64.
int ToMixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
}  // namespace

std::unique_ptr<MixerAudioDevice> MixerAudioDevice::Open(int channels) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning("audio: no sound device ({}); playing silently", SDL_GetError());
    return nullptr;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    Log::Warning("audio: no sound device ({}); playing silently", Mix_GetError());
    // Undoes the successful init above, since no device object will exist to do it.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::unique_ptr<MixerAudioDevice> device(new MixerAudioDevice());
  device->channels_.resize(static_cast<std::size_t>(Mix_AllocateChannels(channels)));
  Log::Info("audio: SDL_mixer on {} with {} channels", SDL_GetCurrentAudioDriver(), device->channels_.size());
  return device;
}

MixerAudioDevice::~MixerAudioDevice() {
  // Channels play straight from the chunks, so all are halted before any chunk is freed.
  Mix_HaltChannel(-1);
  for (auto& [clip, decoded] : chunks_) Mix_FreeChunk(decoded.chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudioDevice::ChunkFor(const std::shared_ptr<AudioClip>& clip) {
  auto it = chunks_.find(clip.get());
  // The address may belong to a clip that died and a new one took its place.
  if (it != chunks_.end() && it->second.clip.lock() == clip) return it->second.chunk;
  if (it != chunks_.end()) {
    Mix_FreeChunk(it->second.chunk);
    chunks_.erase(it);
  }
  const auto& bytes = clip->data();
  if (bytes.empty()) return nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 makes SDL_mixer close rw itself, also when decoding fails.
  Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
  if (!chunk) {
    Log::Error("audio: cannot decode clip {}: {}", clip->name(), Mix_GetError());
    return nullptr;
  }
  chunks_[clip.get()] = Decoded{clip, chunk};
  return chunk;
}

int MixerAudioDevice::ChannelOf(VoiceId voice) const {
  // Free channels carry voice 0, so without this check a lookup of 0 would find one of them.
  if (voice <= 0) return -1;
  for (std::size_t c = 0; c < channels_.size(); ++c) {
    if (channels_[c].voice == voice) return static_cast<int>(c);
  }
  return -1;
}

VoiceId MixerAudioDevice::Play(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) {
  if (!clip) return 0;
  Mix_Chunk* chunk = ChunkFor(clip);
  if (!chunk) return 0;
  // The first -1 asks for any free channel; as loop count, -1 repeats without end and 0 plays
  // once.
  const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (channel < 0 || channel >= static_cast<int>(channels_.size())) {
    Log::Warning("audio: no free channel for {}", clip->name());
    return 0;
  }
  Mix_Volume(channel, ToMixVolume(volume));
  // Ids count upwards, so an old id does not match the sound that takes over its channel.
  const VoiceId id = next_++;
  channels_[static_cast<std::size_t>(channel)] = Channel{id, clock_, clip->length(), loop};
  return id;
}

void MixerAudioDevice::Stop(VoiceId voice) {
  const int channel = ChannelOf(voice);
  if (channel < 0) return;
  Mix_HaltChannel(channel);
  channels_[static_cast<std::size_t>(channel)].voice = 0;
}

void MixerAudioDevice::SetVolume(VoiceId voice, float volume) {
  if (const int channel = ChannelOf(voice); channel >= 0) Mix_Volume(channel, ToMixVolume(volume));
}

bool MixerAudioDevice::IsPlaying(VoiceId voice) const {
  const int channel = ChannelOf(voice);
  return channel >= 0 && Mix_Playing(channel) != 0;
}

float MixerAudioDevice::Time(VoiceId voice) const {
  const int channel = ChannelOf(voice);
  if (channel < 0 || Mix_Playing(channel) == 0) return 0;
  const Channel& c = channels_[static_cast<std::size_t>(channel)];
  const double t = clock_ - c.started;
  if (c.length <= 0) return 0;
  // For a 2 second clip started 5 seconds ago, a loop is at 1 and a single play is held at 2.
  return static_cast<float>(c.loop ? std::fmod(t, c.length) : std::min(t, c.length));
}

void MixerAudioDevice::Update(float unscaledDelta) {
  // Negative deltas are dropped, so the clock does not run backwards.
  clock_ += std::max(0.0f, unscaledDelta);
  // A channel that finished is free again; its old voice must not match a new sound there.
  for (std::size_t c = 0; c < channels_.size(); ++c) {
    if (channels_[c].voice != 0 && Mix_Playing(static_cast<int>(c)) == 0) channels_[c].voice = 0;
  }
}

}  // namespace engine
