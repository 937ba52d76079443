/*
 * Keeps named integers, floats and strings in a map and mirrors it to a JSON file in the data
 * folder. Lookups and changes lock one mutex and pass through Ensure, which loads the file when
 * needed; a change then rewrites the whole file before the call returns. Reads are served from the
 * map, so a value whose save failed is still returned while the process keeps it.
 */
#include "engine/settings/settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <system_error>
#include <variant>

#include "engine/core/application.h"
#include "engine/core/log.h"

namespace engine {
namespace {

using Value = std::variant<int, float, std::string>;
using Json = nlohmann::json;

constexpr const char* kFileName = "settings.json";

struct Store {
  std::mutex mutex;
  // The transparent comparator lets find take a string_view without building a std::string.
  std::map<std::string, Value, std::less<>> values;
  // Holds an empty path after a load without a data folder, which differs from no value, meaning
  // nothing has been loaded yet.
  std::optional<std::filesystem::path> loadedFrom;  // set once loaded
  bool warnedNoFolder = false;
};

Store& TheStore() {
  static Store store;
  return store;
}

std::filesystem::path CurrentPath() {
  const auto& folder = Application::dataPath();
  return folder.empty() ? std::filesystem::path{} : folder / kFileName;
}

// Tries settings.json.corrupt, then .corrupt1 up to .corrupt99, and takes the first free name. The
// existence check matters because rename would replace an earlier copy.
void SetAside(const std::filesystem::path& file) {
  std::error_code ec;
  for (int i = 0; i < 100; ++i) {
    auto aside = file;
    aside += i == 0 ? ".corrupt" : ".corrupt" + std::to_string(i);
    if (std::filesystem::exists(aside, ec)) continue;
    std::filesystem::rename(file, aside, ec);
    if (ec) break;
    Log::Warning("settings file {} does not parse; set aside as {}, using the defaults", file.string(),
                 aside.filename().string());
    return;
  }
  Log::Warning("settings file {} does not parse and cannot be set aside; using the defaults", file.string());
}

void ReadFile(Store& s, const std::filesystem::path& file) {
  s.values.clear();
  std::ifstream in(file, std::ios::binary);
  if (!in) return;  // none yet: every value is its default
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Closed before SetAside may rename the file.
  in.close();
  Json root = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded() || !root.is_object()) {
    SetAside(file);
    return;
  }
  for (auto& [key, value] : root.items()) {
    if (value.is_number_integer()) {
      auto v = value.get<std::int64_t>();
      // 3000000000 is above the int maximum of 2147483647, so it falls through to the warning
      // instead of being cut down to a wrong number.
      if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
        s.values[key] = static_cast<int>(v);
        continue;
      }
    } else if (value.is_number_float()) {
      // Beyond a float's range it would read as infinity, which the next write loses.
      const double v = value.get<double>();
      if (std::fabs(v) <= std::numeric_limits<float>::max()) {
        s.values[key] = static_cast<float>(v);
        continue;
      }
    } else if (value.is_string()) {
      s.values[key] = value.get<std::string>();
      continue;
    }
    Log::Warning("settings entry \"{}\" cannot be read as an integer, float or string; ignored", key);
  }
}

// Loads on first use and again whenever the data folder has changed.
void Ensure(Store& s) {
  auto path = CurrentPath();
  if (s.loadedFrom && *s.loadedFrom == path) return;
  // Recorded before reading, so a missing or broken file is not read again on every call.
  s.loadedFrom = path;
  if (path.empty()) {
    s.values.clear();
    return;
  }
  ReadFile(s, path);
}

// A single write may take fewer bytes than asked: if 60 of 100 go out, the next round starts at
// byte 60. An interrupted call is repeated, and a return of 0 counts as failure so the loop cannot
// spin.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Needs the mutex held and Ensure called before, since it dereferences loadedFrom.
void Save(Store& s) {
  const auto& file = *s.loadedFrom;
  if (file.empty()) {
    if (!s.warnedNoFolder) Log::Warning("no data folder: settings are kept in memory only");
    s.warnedNoFolder = true;
    return;
  }
  Json root = Json::object();
  for (const auto& entry : s.values) {
    // The type survives the round trip: the integer 1 is written as 1 and the float as 1.0, which
    // ReadFile tells apart.
    std::visit([&root, &entry](const auto& v) { root[entry.first] = v; }, entry.second);
  }
  // Bytes that are not UTF-8 would make the writer throw; they are stored as U+FFFD instead.
  const std::string bytes = root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  // Written beside the real file so that the rename stays on one file system and swaps the
  // contents in one step; a reader sees the old file or the new one, not half of one.
  auto temp = file;
  temp += ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // The data is flushed to disk before the rename, or a crash could leave the final name on
  // incomplete contents.
  bool ok = fd >= 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  // Taken before close, which may overwrite errno.
  const int error = errno;
  // Close comes first in the expression so that it runs even when writing has failed.
  if (fd >= 0) ok = (::close(fd) == 0) && ok;
  std::error_code ec;
  if (ok) {
    std::filesystem::rename(temp, file, ec);
    if (!ec) return;
  }
  Log::Error("settings cannot be saved to {}: {}", file.string(), ec ? ec.message() : std::strerror(error));
  std::filesystem::remove(temp, ec);
}

// Types are not converted: a key stored as the int 1 and asked for as a float gives the default,
// just like an absent key.
template <typename T>
T Get(std::string_view key, T defaultValue) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  Ensure(s);
  auto it = s.values.find(key);
  if (it == s.values.end()) return defaultValue;
  if (const T* v = std::get_if<T>(&it->second)) return *v;
  return defaultValue;
}

// Replaces the value together with its type, so a key can change from int to string.
void Set(std::string_view key, Value value) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  Ensure(s);
  auto it = s.values.find(key);
  if (it == s.values.end()) {
    s.values.emplace(std::string(key), std::move(value));
  } else {
    it->second = std::move(value);
  }
  Save(s);
}

}  // namespace

int SettingsStore::GetInt(std::string_view key, int defaultValue) { return Get<int>(key, defaultValue); }
float SettingsStore::GetFloat(std::string_view key, float defaultValue) { return Get<float>(key, defaultValue); }
std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) {
  return Get<std::string>(key, std::string(defaultValue));
}

bool SettingsStore::HasKey(std::string_view key) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  Ensure(s);
  return s.values.find(key) != s.values.end();
}

void SettingsStore::SetInt(std::string_view key, int value) { Set(key, value); }
void SettingsStore::SetFloat(std::string_view key, float value) {
  // Rejected before Set, so the entry keeps the value it had.
  if (!std::isfinite(value)) {
    // JSON has no such numbers; the value would come back as nothing.
    Log::Warning("settings entry \"{}\": {} cannot be stored", key, value);
    return;
  }
  Set(key, value);
}
void SettingsStore::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

void SettingsStore::DeleteKey(std::string_view key) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  Ensure(s);
  auto it = s.values.find(key);
  // An absent key changes nothing, so the file is not rewritten.
  if (it == s.values.end()) return;
  s.values.erase(it);
  Save(s);
}

void SettingsStore::DeleteAll() {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  Ensure(s);
  s.values.clear();
  Save(s);
}

std::filesystem::path SettingsStore::filePath() { return CurrentPath(); }

// Only forgets; the next lookup or change reads the file again through Ensure. Without a data
// folder there is nothing to read back, so the values held in memory are gone.
void SettingsStore::Reload() {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.loadedFrom.reset();
  s.values.clear();
}

}  // namespace engine
