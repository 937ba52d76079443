#pragma once

#include <cstdint>

namespace ui {

// The layer a page's view is placed under.
enum class UIType : std::int32_t { Bottom = 1, Normal = 2, Fore = 3, Pop = 4 };

// Stored with the page; the manager takes no action on it.
enum class UIMode : std::int32_t { None = 1, HideOther = 2, ReleaseOther = 3 };

}  // namespace ui
