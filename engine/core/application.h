#pragma once

#include <filesystem>
#include <string>

namespace engine {

// Process-wide facts: the writable data folder, the packaged-content folder and the
// application's version string.
class Application {
 public:
  // Creates the folder when missing. False (with an error line) when it cannot be created or
  // written; the data folder is then unusable and the log stays on the console.
  static bool SetDataPath(const std::filesystem::path& path);
  static const std::filesystem::path& dataPath();
  // Starts the file sink "log.txt" in the data folder; false when it cannot be opened.
  static bool StartFileLog();
  // The default data folder: $XDG_DATA_HOME/pawarena, else ~/.local/share/pawarena.
  static std::filesystem::path DefaultDataPath();

  // The read-only folder of content packaged with the application.
  static const std::filesystem::path& streamingAssetsPath();
  static void SetStreamingAssetsPath(std::filesystem::path path);

  static const std::string& version();
  static void SetVersion(std::string version);
};

}  // namespace engine
