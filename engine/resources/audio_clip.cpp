/*
 * Finds a sound's channels, sample rate and length by reading its container headers; no audio is
 * decoded. FromBytes tries the WAV parser and then the Ogg one, and the clip takes over the
 * encoded bytes once one of them succeeds. Bytes that neither accepts give null.
 */
#include "engine/resources/audio_clip.h"

#include <cstring>

namespace engine {
namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

struct Header {
  int channels = 0;
  int frequency = 0;
  std::int64_t samples = 0;
};

bool ParseWav(const std::vector<std::uint8_t>& b, Header& h) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return false;
  int bits = 0;
  bool haveFormat = false;
  std::size_t pos = 12;
  while (pos + 8 <= b.size()) {
    const std::uint32_t size = Le32(&b[pos + 4]);
    const std::size_t body = pos + 8;
    if (size > b.size() - body) {
      // A truncated data chunk still tells the length of what is there.
      if (std::memcmp(&b[pos], "data", 4) != 0) return false;
    }
    const std::size_t available = std::min<std::size_t>(size, b.size() - body);
    if (std::memcmp(&b[pos], "fmt ", 4) == 0) {
      if (available < 16) return false;
      h.channels = Le16(&b[body + 2]);
      h.frequency = static_cast<int>(Le32(&b[body + 4]));
      bits = Le16(&b[body + 14]);
      haveFormat = true;
    } else if (std::memcmp(&b[pos], "data", 4) == 0) {
      if (!haveFormat || h.channels <= 0 || bits <= 0 || h.frequency <= 0) return false;
      // One sample of each channel, with bits rounded up to whole bytes: 2 channels of 12 bits
      // take 2 * 2 = 4 bytes.
      const std::size_t frame = static_cast<std::size_t>(h.channels) * static_cast<std::size_t>((bits + 7) / 8);
      h.samples = static_cast<std::int64_t>(available / frame);
      return true;
    }
    // RIFF chunks start on even offsets, so a body of 5 bytes is followed by a pad byte that its
    // size does not count.
    pos = body + available + (available & 1);
  }
  return false;
}

bool ParseOgg(const std::vector<std::uint8_t>& b, Header& h) {
  // First page: 27-byte header, segment table, then the identification packet.
  if (b.size() < 28 || std::memcmp(b.data(), "OggS", 4) != 0) return false;
  const std::size_t segments = b[26];
  // The segment table has one byte per segment, so with 1 segment the packet starts at 28.
  const std::size_t packet = 27 + segments;
  if (b.size() < packet + 16 || b[packet] != 1 || std::memcmp(&b[packet + 1], "vorbis", 6) != 0) return false;
  h.channels = b[packet + 11];
  h.frequency = static_cast<int>(Le32(&b[packet + 12]));
  if (h.channels <= 0 || h.frequency <= 0) return false;
  // The last page's granule position is the number of samples.
  for (std::size_t i = b.size() - 4; i-- > 0;) {
    if (i + 14 <= b.size() && std::memcmp(&b[i], "OggS", 4) == 0) {
      std::int64_t granule = 0;
      // Bytes 6 to 13 are little-endian, so they are read from the highest down. A negative
      // position counts as length 0.
      for (int k = 7; k >= 0; --k) granule = (granule << 8) | b[i + 6 + static_cast<std::size_t>(k)];
      h.samples = granule < 0 ? 0 : granule;
      return true;
    }
  }
  return false;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromBytes(std::string name, std::vector<std::uint8_t> bytes) {
  Header h;
  Format format;
  if (ParseWav(bytes, h)) {
    format = Format::Wav;
  } else if (ParseOgg(bytes, h)) {
    format = Format::OggVorbis;
  } else {
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->name_ = std::move(name);
  clip->format_ = format;
  clip->channels_ = h.channels;
  clip->frequency_ = h.frequency;
  clip->samples_ = h.samples;
  clip->data_ = std::move(bytes);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Silent(std::string name, float seconds, int frequency) {
  auto clip = std::make_shared<AudioClip>();
  clip->name_ = std::move(name);
  clip->channels_ = 1;
  clip->frequency_ = frequency;
  clip->samples_ = static_cast<std::int64_t>(seconds * static_cast<float>(frequency));
  return clip;
}

}  // namespace engine
