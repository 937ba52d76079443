#include "client/config/table_reader.h"

#include "client/config/table_error.h"

namespace config {

void TableReader::Fail(const std::string& reason) const { throw TableLoadError(file_, reason); }

void TableReader::FailInside(const char* what) const {
  Fail(std::string("the data ends inside ") + what + " at byte " + std::to_string(pos_) + " of " +
       std::to_string(size_));
}

}  // namespace config
