#pragma once

#include <cstdint>

namespace common {

// The kind of a slot view.
enum class SlotType : std::int32_t { None = 0, Food = 1, Shop = 2, Army = 3 };

}  // namespace common
