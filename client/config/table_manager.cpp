#include "client/config/table_manager.h"

#include "client/config/table_error.h"
#include "engine/core/log.h"

namespace config {

void TableManager::Init(const TableLoader& loader) {
  try {
    tables = std::make_unique<cfg::Tables>(loader);
  } catch (const TableError& e) {
    engine::Log::Error("TableManager: {}", e.what());
    throw;
  }
}

const cfg::Tables& TableManager::Config() const {
  if (!tables) throw TableError("the tables are not loaded");
  return *tables;
}

}  // namespace config
