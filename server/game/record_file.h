#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace pawarena::server::game {

// A new folder below `base` for this run's records ("run-YYYYMMDD-HHMMSS-PID"), so a restarted
// server never writes over the last run's files. None (with a log line) when it cannot be made.
std::optional<std::filesystem::path> NewRecordRunFolder(const std::filesystem::path& base);

// Writes `text` as the new file `path`: into a temporary file of the same folder opened with
// O_EXCL|O_NOFOLLOW, then renamed into place unless `path` exists. Nothing is followed and
// nothing overwritten; false when the file was not written.
bool WriteNewFile(const std::filesystem::path& path, std::string_view text);

}  // namespace pawarena::server::game
