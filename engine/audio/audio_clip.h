#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A sound as loaded from the resources: its name, its length in seconds and the encoded bytes
// that a playing backend decodes. Immutable once made.
class AudioClip {
 public:
  AudioClip(std::string name, float length, std::vector<std::uint8_t> data = {}, int frequency = 0,
            int channels = 0);

  // A clip from the bytes of a RIFF WAV file (integer or float PCM); null when the bytes are not
  // one. The length is what the data chunk holds, even when it claims more than is there.
  static std::shared_ptr<AudioClip> FromWav(std::string name, std::vector<std::uint8_t> bytes);

  const std::string& name() const { return name_; }
  float length() const { return length_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  const std::vector<std::uint8_t>& data() const { return data_; }

 private:
  std::string name_;
  float length_;
  std::vector<std::uint8_t> data_;
  int frequency_;
  int channels_;
};

}  // namespace engine
