/*
 * Checks a WAV header and measures the sound without decoding a sample. FromWav walks the chunks
 * through a Reader, whose cursor moves only when a read succeeds, takes the format from "fmt " and
 * returns at the first "data" chunk, so "fmt " has to come before it. The bytes of the whole file,
 * header included, then move into the clip.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace engine {
namespace {

// Little-endian reads with the length checked first.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  std::size_t remaining() const { return bytes_.size() - pos_; }
  std::size_t position() const { return pos_; }
  bool Skip(std::size_t n) {
    // Compared with what is left rather than added to pos_, so a huge n cannot overflow.
    if (n > remaining()) return false;
    pos_ += n;
    return true;
  }
  std::optional<std::uint32_t> U32() {
    if (remaining() < 4) return std::nullopt;
    std::uint32_t v = 0;
    // Highest byte first: 10 27 00 00 (hex) gives 0x2710, 10000.
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes_[pos_ + static_cast<std::size_t>(i)];
    pos_ += 4;
    return v;
  }
  std::optional<std::uint16_t> U16() {
    if (remaining() < 2) return std::nullopt;
    auto v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  bool Tag(std::string_view tag) {
    // Four bytes are compared, so `tag` needs at least four characters.
    if (remaining() < 4 || std::memcmp(bytes_.data() + pos_, tag.data(), 4) != 0) return false;
    pos_ += 4;
    return true;
  }
  std::optional<std::string_view> AnyTag() {
    if (remaining() < 4) return std::nullopt;
    std::string_view tag(reinterpret_cast<const char*>(bytes_.data() + pos_), 4);
    pos_ += 4;
    return tag;
  }

 private:
  // Only a reference: the vector must outlive the reader, and the views AnyTag returns point into
  // it.
  const std::vector<std::uint8_t>& bytes_;
  std::size_t pos_ = 0;
};

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;

}  // namespace

AudioClip::AudioClip(std::string name, float length, std::vector<std::uint8_t> data, int frequency, int channels)
    : name_(std::move(name)),
      length_(std::max(0.0f, length)),
      data_(std::move(data)),
      frequency_(frequency),
      channels_(channels) {}

std::shared_ptr<AudioClip> AudioClip::FromWav(std::string name, std::vector<std::uint8_t> bytes) {
  Reader r(bytes);
  if (!r.Tag("RIFF") || !r.U32() || !r.Tag("WAVE")) return nullptr;
  std::optional<std::uint16_t> format, channels, blockAlign, bits;
  std::optional<std::uint32_t> rate, byteRate;
  while (r.remaining() >= 8) {
    auto tag = r.AnyTag();
    auto size = r.U32();
    if (!tag || !size) return nullptr;
    if (*tag == "fmt ") {
      // The six reads below take 2+2+4+4+2+2 = 16 bytes, so after this check none of them can
      // fail.
      if (*size < 16 || r.remaining() < *size) return nullptr;
      const std::size_t end = r.position() + *size;
      format = r.U16();
      channels = r.U16();
      rate = r.U32();
      byteRate = r.U32();
      blockAlign = r.U16();
      bits = r.U16();
      // Steps over any extra format bytes and the padding: a size of 18 skips 2, a size of 17
      // skips 1 and the pad byte.
      if (!r.Skip(end - r.position() + (*size & 1u))) return nullptr;
      continue;
    }
    if (*tag == "data") {
      if (!format || (*format != kPcm && *format != kFloat && *format != kExtensible)) return nullptr;
      // `format` being set means the other fields are too. Zeros are refused because blockAlign
      // and byteRate divide below.
      if (*channels == 0 || *rate == 0 || *byteRate == 0 || *blockAlign == 0 || *bits == 0) return nullptr;
      // A file cut short still plays what it holds.
      std::size_t held = std::min<std::size_t>(*size, r.remaining());
      // Drops a frame cut in half: 1001 bytes in blocks of 4 count as 1000.
      held -= held % *blockAlign;
      const float length = static_cast<float>(static_cast<double>(held) / *byteRate);
      return std::make_shared<AudioClip>(std::move(name), length, std::move(bytes), static_cast<int>(*rate),
                                         static_cast<int>(*channels));
    }
    // Chunks are padded to an even size.
    if (!r.Skip(static_cast<std::size_t>(*size) + (*size & 1u))) return nullptr;
  }
  return nullptr;
}

}  // namespace engine
