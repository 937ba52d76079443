#pragma once

#include <cstdint>
#include <memory>

#include "engine/audio/audio_backend.h"

namespace engine {

// The backend every audio source plays through; the silent one until another is set. The frame
// loop advances it once a frame with the unscaled delta.
class Audio {
 public:
  static AudioBackend& backend();
  // Voices of the old backend end with it.
  static void SetBackend(std::unique_ptr<AudioBackend> backend);
  // Changes with every SetBackend, so sources know their voice belongs to an older backend.
  static std::uint64_t generation();
};

}  // namespace engine
