/*
 * Decodes values from a byte view by moving one position forward. Calls must follow the order in
 * which the values were stored, because nothing in the bytes is checked for its type.
 */
#include "server/game/table_file.h"

#include <algorithm>
#include <cstring>

namespace pawarena::server::game {

uint8_t TableFile::Byte() {
  if (pos_ >= bytes_.size()) throw TableFileError("table file ends in the middle of a value");
  return static_cast<uint8_t>(bytes_[pos_++]);
}

uint32_t TableFile::ReadCompact() {
  const uint32_t h = Byte();
  if (h < 0x80) return h;
  // The top bits of the first byte give the length: 0x81 0x02 is (1 << 8) | 2 = 258.
  if (h < 0xC0) return ((h & 0x3F) << 8) | Byte();
  if (h < 0xE0) {
    uint32_t v = h & 0x1F;
    for (int i = 0; i < 2; ++i) v = (v << 8) | Byte();
    return v;
  }
  if (h < 0xF0) {
    uint32_t v = h & 0x0F;
    for (int i = 0; i < 3; ++i) v = (v << 8) | Byte();
    return v;
  }
  // From 0xF0 up the first byte adds no bits; the next four hold the value, highest first.
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
  return v;
}

std::string TableFile::ReadString() {
  const uint32_t n = ReadCompact();
  if (n > remaining()) throw TableFileError("table file ends in the middle of a string");
  std::string s(bytes_.substr(pos_, n));
  pos_ += n;
  return s;
}

float TableFile::ReadFloat() {
  uint8_t b[4];
  for (auto& x : b) x = Byte();
  // Lowest byte first, unlike the compact integers: 00 00 80 3F becomes 0x3F800000, which is 1.0.
  const uint32_t bits = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

size_t TableFile::ListCount() {
  // Every element takes at least one byte, so a count beyond the bytes left is cut.
  return std::min<size_t>(ReadCompact(), remaining());
}

std::vector<int32_t> TableFile::ReadIntList() {
  std::vector<int32_t> out(ListCount());
  for (auto& v : out) v = ReadInt();
  return out;
}

std::vector<std::vector<int32_t>> TableFile::ReadIntListList() {
  std::vector<std::vector<int32_t>> out(ListCount());
  for (auto& v : out) v = ReadIntList();
  return out;
}

}  // namespace pawarena::server::game
