#pragma once

#include <memory>

#include "cfg/tables.h"
#include "client/config/table_loader.h"
#include "client/foundation/mono_singleton.h"

namespace config {

// Holds the game's tables for the whole run. Boot calls Init once, after the dispatcher and
// before the session data; a missing or broken file throws config::TableLoadError out of
// Init (boot shows its quitting alert) and leaves no tables built.
class TableManager : public foundation::MonoSingleton<TableManager> {
 public:
  static constexpr const char* kTypeName = "TableManager";

  // Loads every table through the loader facade (the built-in "Configs/" resources).
  void Init() override;
  // Loads every table through `loader`; a second call replaces nothing unless it succeeds.
  void Init(const TableLoader& loader);

  bool isLoaded() const { return tables != nullptr; }
  // The loaded tables; asking before a successful Init is a TableError.
  const cfg::Tables& Config() const;

  std::unique_ptr<cfg::Tables> tables;
};

}  // namespace config
