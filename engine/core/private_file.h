#pragma once

#include <filesystem>
#include <string_view>

namespace engine {

// Files only the player may read (the log, the store's account and credentials): created with
// mode 0600, an existing one set to 0600, a symbolic link in their place never followed.
bool EnsurePrivateFile(const std::filesystem::path& path);
// Replaces the file whole: written to a new temporary file (0600) and renamed over it.
bool WritePrivateFile(const std::filesystem::path& path, std::string_view text);

}  // namespace engine
