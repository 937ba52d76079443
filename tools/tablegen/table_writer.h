#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tablegen {

// Writes the values of a table file, the inverse of config::TableReader: compact integers
// in the shortest form, length-prefixed strings, little-endian floats.
class TableWriter {
 public:
  void WriteCompactUint(std::uint32_t value);
  void WriteInt(std::int32_t value) { WriteCompactUint(static_cast<std::uint32_t>(value)); }
  void WriteString(std::string_view text);
  void WriteFloat(float value);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace tablegen
