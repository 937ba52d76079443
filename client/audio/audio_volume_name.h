#pragma once

namespace audio {

// The settings keys of the volume levels.
struct AudioVolumeName {
  static constexpr const char* SOUND_VOLUME = "sound_volume";
  static constexpr const char* SFX_VOLUME = "sfx_volume";
  static constexpr const char* MUSIC_VOLUME = "music_volume";
};

}  // namespace audio
