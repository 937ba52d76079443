#pragma once

#include <cstdint>

namespace lobby {

// What the main page is opened or refreshed with.
enum class PageType : std::int32_t { gamemain = 1, match = 2, cancel = 3 };

}  // namespace lobby
