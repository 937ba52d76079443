/*
 * Raises the load error with the reader's own file name attached.
 */
#include "client/config/table_reader.h"

#include "client/config/table_error.h"

namespace config {

void TableReader::Fail(const std::string& reason) const { throw TableLoadError(file_, reason); }

}  // namespace config
