#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace config {

// The errors of table loading and lookup. Boot catches TableError and shows its quitting alert.
class TableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A table file that is missing, ends inside a value or holds an id twice.
class TableLoadError : public TableError {
 public:
  TableLoadError(std::string file, const std::string& reason)
      : TableError("table file \"" + file + "\": " + reason), file_(std::move(file)) {}

  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

// Get or the indexer with a key that the table does not hold.
class KeyNotFoundError : public TableError {
 public:
  KeyNotFoundError(std::string table, std::int32_t key)
      : TableError("table \"" + table + "\" has no row " + std::to_string(key)), table_(std::move(table)), key_(key) {}

  const std::string& table() const { return table_; }
  std::int32_t key() const { return key_; }

 private:
  std::string table_;
  std::int32_t key_;
};

}  // namespace config
