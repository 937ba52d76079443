#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace wire {

// Reads the values of a table file: compact integers, strings, little-endian floats and
// count-prefixed lists. Every read checks the bytes left first. The first read that runs out
// fails the decoder for good: it and every later read give an empty value and move nothing, and
// ok() turns false with the reason, so a caller checks once after reading a row or a file.
class TableDecoder {
 public:
  explicit TableDecoder(std::span<const std::uint8_t> bytes) : data_(bytes.data()), size_(bytes.size()) {}

  std::uint32_t ReadCompactUint() {
    if (!ok() || pos_ >= size_) return FailInside("a compact integer");
    const std::uint8_t h = data_[pos_];
    if (h < 0x80) {
      ++pos_;
      return h;
    }
    if (h < 0xC0) {
      if (!Has(2)) return FailInside("a compact integer");
      std::uint32_t v = (std::uint32_t{h} & 0x3Fu) << 8 | data_[pos_ + 1];
      pos_ += 2;
      return v;
    }
    if (h < 0xE0) {
      if (!Has(3)) return FailInside("a compact integer");
      std::uint32_t v = (std::uint32_t{h} & 0x1Fu) << 16 | std::uint32_t{data_[pos_ + 1]} << 8 | data_[pos_ + 2];
      pos_ += 3;
      return v;
    }
    if (h < 0xF0) {
      if (!Has(4)) return FailInside("a compact integer");
      std::uint32_t v = (std::uint32_t{h} & 0x0Fu) << 24 | std::uint32_t{data_[pos_ + 1]} << 16 |
                        std::uint32_t{data_[pos_ + 2]} << 8 | data_[pos_ + 3];
      pos_ += 4;
      return v;
    }
    if (!Has(5)) return FailInside("a compact integer");
    std::uint32_t v = std::uint32_t{data_[pos_ + 1]} << 24 | std::uint32_t{data_[pos_ + 2]} << 16 |
                      std::uint32_t{data_[pos_ + 3]} << 8 | data_[pos_ + 4];
    pos_ += 5;
    return v;
  }

  // An int field is the compact integer's bit pattern as a signed 32-bit value.
  std::int32_t ReadInt() { return static_cast<std::int32_t>(ReadCompactUint()); }

  std::string ReadString() {
    const std::uint32_t n = ReadCompactUint();
    if (!ok()) return {};
    if (!Has(n)) {
      FailInside("a string");
      return {};
    }
    std::string text(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return text;
  }

  float ReadFloat() {
    if (!ok() || !Has(4)) {
      FailInside("a float");
      return 0.0f;
    }
    const std::uint32_t bits = std::uint32_t{data_[pos_]} | std::uint32_t{data_[pos_ + 1]} << 8 |
                               std::uint32_t{data_[pos_ + 2]} << 16 | std::uint32_t{data_[pos_ + 3]} << 24;
    pos_ += 4;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  // How many elements to reserve for a count just read. Every element takes at least one
  // byte, so a larger count can only be a broken file: it must not size an allocation.
  std::size_t ReservationFor(std::uint32_t count) const { return count < remaining() ? count : remaining(); }

  // A list of elements read by `readElement(decoder)`; lists of lists nest the same way. A file
  // cut inside a list fails like any other cut file rather than giving a shortened list.
  template <typename ReadElement>
  auto ReadList(ReadElement readElement) {
    const std::uint32_t count = ReadCompactUint();
    std::vector<decltype(readElement(*this))> list;
    list.reserve(ReservationFor(count));
    for (std::uint32_t i = 0; i < count && ok(); ++i) list.push_back(readElement(*this));
    if (!ok()) list.clear();
    return list;
  }

  std::vector<std::int32_t> ReadIntList() {
    return ReadList([](TableDecoder& d) { return d.ReadInt(); });
  }
  std::vector<std::vector<std::int32_t>> ReadIntListList() {
    return ReadList([](TableDecoder& d) { return d.ReadIntList(); });
  }

  bool ok() const { return error_.empty(); }
  // Why the decoder failed; empty while it is ok.
  const std::string& error() const { return error_; }
  // Fails the decoder for a fault the caller finds in the values (an id twice); the first
  // reason stays.
  void Fail(std::string reason) {
    if (ok()) error_ = reason.empty() ? "failed" : std::move(reason);
  }

  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return size_ - pos_; }

 private:
  bool Has(std::size_t bytes) const { return bytes <= size_ - pos_; }
  std::uint32_t FailInside(const char* what) {
    Fail(std::string("the data ends inside ") + what + " at byte " + std::to_string(pos_) + " of " +
         std::to_string(size_));
    return 0;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace wire
