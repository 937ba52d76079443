/*
 * Builds a PNG in memory without a compression library. The rows, each led by a filter byte, are
 * wrapped in a zlib stream of stored blocks, which then becomes the body of one chunk between the
 * header and end chunks. Two checksums are involved: a CRC-32 for each chunk, and an Adler-32 over
 * the raw rows inside the zlib stream.
 */
#include "engine/render/png_encoder.h"

#include <array>
#include <string_view>

namespace engine {
namespace {

// The table is built once, on the first call. Passing an earlier result as `crc` continues that
// sum, since the inversions at start and end cancel out.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Most significant byte first, the order PNG and the zlib checksum both use.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void Chunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& body) {
  Put32(out, static_cast<std::uint32_t>(body.size()));
  // Taken after the length is written: the CRC covers type and body but not the length, and the
  // length counts the body alone.
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), body.begin(), body.end());
  Put32(out, Crc32(&out[start], out.size() - start));
}

}  // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, int channels, const std::vector<std::uint8_t>& pixels) {
  if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return {};
  const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  // Too few pixels give an empty result; surplus bytes at the end are ignored.
  if (pixels.size() < stride * static_cast<std::size_t>(height)) return {};

  // Filter byte 0 before each row, then zlib with stored blocks.
  std::vector<std::uint8_t> raw;
  raw.reserve((stride + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    const auto* row = &pixels[static_cast<std::size_t>(y) * stride];
    raw.insert(raw.end(), row, row + stride);
  }
  std::vector<std::uint8_t> z{0x78, 0x01};
  // Adler-32 runs over the uncompressed bytes, filter bytes included. Reducing at each step keeps
  // both sums far from overflowing.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  std::size_t pos = 0;
  do {
    // A stored block holds its length in 16 bits, so 65535 bytes is the most it can carry.
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    // The first byte is 1 on the last block only. The length follows low byte first, then its
    // bitwise complement, which decoders compare with it.
    z.push_back(pos + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n & 0xFF));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n & 0xFF));
    z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
             raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < raw.size());
  Put32(z, (b << 16) | a);

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  Put32(header, static_cast<std::uint32_t>(width));
  Put32(header, static_cast<std::uint32_t>(height));
  // Bit depth 8, colour type 6 for RGBA or 2 for RGB, then the standard compression and filter
  // methods and no interlacing.
  header.insert(header.end(), {8, static_cast<std::uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0});
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  return png;
}

}  // namespace engine
