#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/tablegen/table_schema.h"

namespace tablegen {

// A table source is a JSON list of rows, each an object with every field of the schema by
// name (keys starting with "_" are notes and are skipped). Throws SourceError naming
// `origin`, the row and the field for a missing, unknown or ill-typed value or a repeated Id.
std::vector<std::uint8_t> EncodeTable(const TableSchema& table, const nlohmann::json& rows, const std::string& origin);

// The rows of a binary table file as JSON objects with the fields in schema order. Throws
// config::TableLoadError as the client's loader would.
nlohmann::ordered_json DecodeTable(const TableSchema& table, std::span<const std::uint8_t> bytes,
                                   const std::string& file);

}  // namespace tablegen
