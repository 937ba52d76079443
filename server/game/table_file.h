#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pawarena::server::game {

class TableFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the values of a binary table file: compact integers, strings, floats and lists.
// Every read checks the bytes left and throws TableFileError when they run out.
class TableFile {
 public:
  explicit TableFile(std::string_view bytes) : bytes_(bytes) {}

  uint32_t ReadCompact();
  int32_t ReadInt() { return static_cast<int32_t>(ReadCompact()); }
  std::string ReadString();
  float ReadFloat();
  std::vector<int32_t> ReadIntList();
  std::vector<std::vector<int32_t>> ReadIntListList();
  size_t remaining() const { return bytes_.size() - pos_; }

 private:
  uint8_t Byte();
  size_t ListCount();

  std::string_view bytes_;
  size_t pos_ = 0;
};

}  // namespace pawarena::server::game
