#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace config {

// Gives the bytes of a table file by its name ("pet_tbpet"), or none when there is no such file.
using TableLoader = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& file)>;

}  // namespace config
