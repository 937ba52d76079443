#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "wire/table_decoder.h"

namespace config {

// The client's face of the table decoder: the same reads, and running out throws
// TableLoadError naming the file, so broken data never reads past the end and a table load
// fails at its boundary.
class TableReader {
 public:
  TableReader(std::span<const std::uint8_t> bytes, std::string file) : decoder_(bytes), file_(std::move(file)) {}

  std::uint32_t ReadCompactUint() { return Checked(decoder_.ReadCompactUint()); }
  std::int32_t ReadInt() { return Checked(decoder_.ReadInt()); }
  std::string ReadString() { return Checked(decoder_.ReadString()); }
  float ReadFloat() { return Checked(decoder_.ReadFloat()); }

  std::size_t ReservationFor(std::uint32_t count) const { return decoder_.ReservationFor(count); }

  // A list of elements read by `readElement(reader)`; lists of lists nest the same way.
  // All `count` elements are read: a file cut inside a list fails like any other cut file
  // rather than loading with a shortened list.
  template <typename ReadElement>
  auto ReadList(ReadElement readElement) {
    const std::uint32_t count = ReadCompactUint();
    std::vector<decltype(readElement(*this))> list;
    list.reserve(ReservationFor(count));
    for (std::uint32_t i = 0; i < count; ++i) list.push_back(readElement(*this));
    return list;
  }

  std::size_t position() const { return decoder_.position(); }
  std::size_t remaining() const { return decoder_.remaining(); }
  const std::string& file() const { return file_; }

  // Throws the load error for this file; the tables use it for their own faults.
  [[noreturn]] void Fail(const std::string& reason) const;

 private:
  template <typename T>
  T Checked(T value) const {
    if (!decoder_.ok()) Fail(decoder_.error());
    return value;
  }

  wire::TableDecoder decoder_;
  std::string file_;
};

}  // namespace config
