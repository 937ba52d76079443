#pragma once

#include <map>
#include <string>

#include "tools/tablegen/table_schema.h"

namespace tablegen {

// The C++ of the schema's row and table types and of cfg::Tables, by relative path
// ("cfg/pet/pet.h", "cfg/tables.cpp").
std::map<std::string, std::string> GenerateCode(const Schema& schema, const std::string& schemaName);

// Writes the files below `outDir`, leaving a file untouched when its text is unchanged so
// that the build does not recompile it.
void WriteFiles(const std::map<std::string, std::string>& files, const std::string& outDir);

}  // namespace tablegen
