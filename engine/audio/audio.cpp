/*
 * Keeps one process-wide backend and a generation counter in state built on first use. The frame
 * hook looks the backend up afresh on each run, so after a swap the new one is advanced.
 */
#include "engine/audio/audio.h"

#include "engine/audio/silent_audio_backend.h"
#include "engine/core/time.h"
#include "engine/hook/installed_hook.h"

namespace engine {
namespace {

struct AudioState {
  std::unique_ptr<AudioBackend> backend = std::make_unique<SilentAudioBackend>();
  std::uint64_t generation = 1;
  InstalledHook hook{FramePhase::Particles, [] { Audio::backend().Advance(Time::unscaledDeltaTime()); }};
};

// Never freed: the frame loop's hook list may outlive any static here.
AudioState& State() {
  static AudioState* state = new AudioState;
  return *state;
}

}  // namespace

AudioBackend& Audio::backend() {
  auto& s = State();
  s.hook.Ensure();
  return *s.backend;
}

void Audio::SetBackend(std::unique_ptr<AudioBackend> backend) {
  auto& s = State();
  // Null falls back to silence, so backend() always has an object to return.
  s.backend = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
  ++s.generation;
}

std::uint64_t Audio::generation() { return State().generation; }

}  // namespace engine
