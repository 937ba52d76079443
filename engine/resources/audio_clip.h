#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A sound as stored: its encoded bytes (WAV or Ogg Vorbis) and what its header says. The
// audio backend decodes the bytes; the silent backend only needs the length.
class AudioClip {
 public:
  enum class Format { Wav, OggVorbis };

  const std::string& name() const { return name_; }
  Format format() const { return format_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  std::int64_t samples() const { return samples_; }  // per channel
  float length() const { return frequency_ > 0 ? static_cast<float>(samples_) / frequency_ : 0; }
  const std::vector<std::uint8_t>& data() const { return data_; }

  // Reads the header of WAV (PCM) or Ogg Vorbis bytes; null when they are neither or broken.
  static std::shared_ptr<AudioClip> FromBytes(std::string name, std::vector<std::uint8_t> bytes);
  // A clip with no bytes of a given length (silence, tests).
  static std::shared_ptr<AudioClip> Silent(std::string name, float seconds, int frequency = 44100);

 private:
  std::string name_;
  Format format_ = Format::Wav;
  int channels_ = 0;
  int frequency_ = 0;
  std::int64_t samples_ = 0;
  std::vector<std::uint8_t> data_;
};

}  // namespace engine
