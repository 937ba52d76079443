#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace config {

// Reads the values of a table file: compact integers, strings, little-endian floats and
// count-prefixed lists. Every read checks the bytes left first; running out throws
// TableLoadError naming the file, so broken data never reads past the end.
class TableReader {
 public:
  TableReader(std::span<const std::uint8_t> bytes, std::string file)
      : data_(bytes.data()), size_(bytes.size()), file_(std::move(file)) {}

  std::uint32_t ReadCompactUint() {
    if (pos_ >= size_) FailInside("a compact integer");
    const std::uint8_t h = data_[pos_];
    if (h < 0x80) {
      ++pos_;
      return h;
    }
    if (h < 0xC0) {
      Need(2, "a compact integer");
      std::uint32_t v = (std::uint32_t{h} & 0x3Fu) << 8 | data_[pos_ + 1];
      pos_ += 2;
      return v;
    }
    if (h < 0xE0) {
      Need(3, "a compact integer");
      std::uint32_t v = (std::uint32_t{h} & 0x1Fu) << 16 | std::uint32_t{data_[pos_ + 1]} << 8 |
                        data_[pos_ + 2];
      pos_ += 3;
      return v;
    }
    if (h < 0xF0) {
      Need(4, "a compact integer");
      std::uint32_t v = (std::uint32_t{h} & 0x0Fu) << 24 | std::uint32_t{data_[pos_ + 1]} << 16 |
                        std::uint32_t{data_[pos_ + 2]} << 8 | data_[pos_ + 3];
      pos_ += 4;
      return v;
    }
    Need(5, "a compact integer");
    std::uint32_t v = std::uint32_t{data_[pos_ + 1]} << 24 | std::uint32_t{data_[pos_ + 2]} << 16 |
                      std::uint32_t{data_[pos_ + 3]} << 8 | data_[pos_ + 4];
    pos_ += 5;
    return v;
  }

  // An int field is the compact integer's bit pattern as a signed 32-bit value.
  std::int32_t ReadInt() { return static_cast<std::int32_t>(ReadCompactUint()); }

  std::string ReadString() {
    const std::uint32_t n = ReadCompactUint();
    Need(n, "a string");
    std::string text(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return text;
  }

  float ReadFloat() {
    Need(4, "a float");
    const std::uint32_t bits = std::uint32_t{data_[pos_]} | std::uint32_t{data_[pos_ + 1]} << 8 |
                               std::uint32_t{data_[pos_ + 2]} << 16 |
                               std::uint32_t{data_[pos_ + 3]} << 24;
    pos_ += 4;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  // How many elements to reserve for a count just read. Every element takes at least one
  // byte, so a larger count can only be a broken file: it must not size an allocation.
  std::size_t ReservationFor(std::uint32_t count) const { return count < remaining() ? count : remaining(); }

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

  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return size_ - pos_; }
  const std::string& file() const { return file_; }

  // Throws the load error for this file; the tables use it for their own faults.
  [[noreturn]] void Fail(const std::string& reason) const;

 private:
  void Need(std::size_t bytes, const char* what) const {
    if (bytes > size_ - pos_) FailInside(what);
  }
  [[noreturn]] void FailInside(const char* what) const;

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::string file_;
};

}  // namespace config
