// Arbitrary bytes as "settings.json". Whatever the store reads from the file, it keeps: after
// one more value is set (the whole file is written again) and the file is read back, every
// value read before reads the same. A file that does not parse is set aside, never lost.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/settings/settings_store.h"

namespace {

std::filesystem::path folder;

struct Seen {
  std::string key;
  bool has = false;
  int i = 0;
  float f = 0;
  std::string s;
};

Seen Read(const std::string& key) {
  using engine::SettingsStore;
  Seen v{key, SettingsStore::HasKey(key), SettingsStore::GetInt(key, -7), SettingsStore::GetFloat(key, -7.5f),
         SettingsStore::GetString(key, "\x01")};
  return v;
}

bool Same(const Seen& a, const Seen& b) {
  const bool floats = a.f == b.f || (std::isnan(a.f) && std::isnan(b.f));
  return a.has == b.has && a.i == b.i && floats && a.s == b.s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::ClearSinks();
  // Every write is fsync'd: a memory-backed folder keeps the runs fast.
  std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
  std::string pattern = base + "/fuzz_settings_XXXXXX";
  folder = mkdtemp(pattern.data());
  engine::Application::SetDataPath(folder);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using engine::SettingsStore;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
  const auto file = folder / "settings.json";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  SettingsStore::Reload();

  std::vector<Seen> before;
  const nlohmann::json document = nlohmann::json::parse(data, data + size, nullptr, false);
  const bool parses = !document.is_discarded() && document.is_object();
  if (parses) {
    for (const auto& item : document.items()) before.push_back(Read(item.key()));
  }
  (void)SettingsStore::HasKey("");                                 // loads the file
  if (!parses && std::filesystem::exists(file)) __builtin_trap();  // set aside, not read as empty

  SettingsStore::SetString("fuzz.extra", "x");
  SettingsStore::Reload();
  for (const auto& seen : before) {
    if (seen.key == "fuzz.extra") continue;
    if (!Same(seen, Read(seen.key))) __builtin_trap();
  }
  if (SettingsStore::GetString("fuzz.extra") != "x") __builtin_trap();
  return 0;
}
