#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// The persistent key-value settings: integers, floats and strings by key, kept as one JSON
// object in "settings.json" in the data folder. Every Set writes the whole file through a
// temporary file and a rename, so a value stored just before a crash survives and the file is
// never left half written. A file that does not parse is renamed aside with a warning and the
// defaults are used. A key holds one kind of value: reading it as another kind gives the default.
// Thread-safe.
class SettingsStore {
 public:
  static int GetInt(std::string_view key, int defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static bool HasKey(std::string_view key);

  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();

  // Where the values live; empty while there is no data folder (values then stay in memory).
  static std::filesystem::path filePath();
  // Forgets the values held, so the next use reads the file again.
  static void Reload();
};

}  // namespace engine
