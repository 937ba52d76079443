#pragma once

#include <filesystem>
#include <string>

namespace engine {

// Process-wide facts: the writable data folder, the packaged-content folder, the application's
// version string and how strictly start-up faults are taken.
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

  // Start-up faults that the game logs and lives with (a registered page that nothing
  // provides) throw instead while this is on; the test programs turn it on.
  static void SetStrictStart(bool on);
  static bool strictStart();
};

}  // namespace engine
