#pragma once

#include <cstdint>
#include <string_view>

namespace pawarena::server {

// What a Range header asks of a file of `size` bytes. Only one range is served: a header naming
// several, or one that cannot be read, gets the whole file.
struct ByteRange {
  enum class Kind { Whole, One, Unsatisfiable };
  Kind kind = Kind::Whole;
  uint64_t first = 0;
  uint64_t last = 0;  // inclusive
};

ByteRange ParseRange(std::string_view header, uint64_t size);

}  // namespace pawarena::server
