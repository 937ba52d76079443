/*
 * Builds a complete set of tables before replacing the held one; Init without arguments takes the
 * same path with KoLoader as its source.
 */
#include "client/config/table_manager.h"

#include "client/config/table_error.h"
#include "client/content/ko_loader.h"
#include "engine/core/log.h"

namespace config {

void TableManager::Init(const TableLoader& loader) {
  try {
    auto loaded = std::make_unique<cfg::Tables>(loader);
    // Reached only when nothing threw, so a failed reload keeps the earlier tables.
    tables = std::move(loaded);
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

namespace config {

void TableManager::Init() {
  Init([](const std::string& file) { return content::KoLoader::Instance()->GetConfig(file); });
}

}  // namespace config
