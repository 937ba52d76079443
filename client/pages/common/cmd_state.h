/*
 * Tells whether a command still waits or is being run.
 */
#pragma once

#include <cstdint>

namespace common {

enum class CmdState : std::int32_t { Wait = 0, Doing = 1 };

}  // namespace common
