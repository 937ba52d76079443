#pragma once

#include <cstdint>

namespace config {

// The common base of every generated row type.
class TableRow {
 public:
  virtual ~TableRow() = default;
  virtual std::int32_t GetTypeId() const = 0;
};

}  // namespace config
