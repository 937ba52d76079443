#pragma once

#include <string_view>

namespace pawarena::server {

// An account name is 1 to 64 bytes of valid UTF-8 without control characters (NUL included):
// names reach SQLite, log lines and other players' screens.
bool IsValidAccountName(std::string_view name);

}  // namespace pawarena::server
