#pragma once

#include <stdexcept>

namespace tablegen {

// A schema or table source that cannot be turned into a table; the text names the file,
// the row and the field.
class SourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tablegen
