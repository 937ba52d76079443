#pragma once

#include <memory>

#include "client/config/table_error.h"
#include "client/config/table_loader.h"
#include "client/config/table_reader.h"

namespace config {

// Asks the loader for one file and reads it as Table; the reader is positioned at byte 0.
template <typename Table>
std::unique_ptr<Table> LoadTable(const TableLoader& loader, const std::string& file) {
  std::optional<std::vector<std::uint8_t>> bytes = loader(file);
  if (!bytes) throw TableLoadError(file, "the file was not found");
  TableReader reader(*bytes, file);
  return std::make_unique<Table>(reader);
}

}  // namespace config
