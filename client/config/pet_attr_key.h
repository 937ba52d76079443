#pragma once

#include <cstdint>
#include <string>

namespace config {

// The TbPetAttr key of a pet kind at a level: the decimal digits of the id followed by
// those of the level (pet 57 at level 3 is 573, at level 12 it is 5712). A pair whose key
// would not fit an int gives -1, which no row carries, so the lookup fails as for any
// unknown key instead of wrapping onto another pet's row.
inline std::int32_t PetAttrKey(std::int32_t petId, std::int32_t level) {
  if (petId < 0 || level < 0) return -1;
  const std::string digits = std::to_string(petId) + std::to_string(level);
  if (digits.size() > 10) return -1;
  const long long key = std::stoll(digits);
  return key > INT32_MAX ? -1 : static_cast<std::int32_t>(key);
}

}  // namespace config
