/*
 * Appends table values to one growing byte vector. The leading bits of a compact integer's first
 * byte say how many bytes follow it, and strings use the same encoding for their length.
 */
#include "tools/tablegen/table_writer.h"

#include <cstring>
#include <stdexcept>

namespace tablegen {

void TableWriter::WriteCompactUint(std::uint32_t v) {
  auto put = [this](std::uint32_t byte) { bytes_.push_back(static_cast<std::uint8_t>(byte)); };
  if (v < 0x80u) {
    put(v);
  } else if (v < 0x4000u) {
    // 300 is 0x12C and becomes 0x81 0x2C. The casts in put drop the higher bits, so the shifted
    // values need no mask.
    put(0x80u | v >> 8);
    put(v);
  } else if (v < 0x200000u) {
    put(0xC0u | v >> 16);
    put(v >> 8);
    put(v);
  } else if (v < 0x10000000u) {
    put(0xE0u | v >> 24);
    put(v >> 16);
    put(v >> 8);
    put(v);
  } else {
    put(0xF0u);
    put(v >> 24);
    put(v >> 16);
    put(v >> 8);
    put(v);
  }
}

void TableWriter::WriteString(std::string_view text) {
  if (text.size() > UINT32_MAX) throw std::length_error("string too long for a table");
  WriteCompactUint(static_cast<std::uint32_t>(text.size()));
  bytes_.insert(bytes_.end(), text.begin(), text.end());
}

void TableWriter::WriteFloat(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Shifting the bit pattern gives the same byte order on any host.
  for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<std::uint8_t>(bits >> shift));
}

}  // namespace tablegen
