// Content archives from arbitrary bytes, unpacked as the updater does: nothing crashes, and
// nothing is ever created beside the target folder, whatever the entry names say.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <unistd.h>

#include "client/content/ko_asset_helper.h"
#include "engine/core/log.h"
#include "engine/resources/asset_bundle.h"
#include "engine/resources/text_asset.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Sandbox() {
  static const fs::path sandbox = [] {
    fs::path path = fs::temp_directory_path() / ("pawarena-fuzz-archive-" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path / "data");
    return path;
  }();
  return sandbox;
}

}  // namespace

// Refusals are logged; the log would cost more than the work.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::ClearSinks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& sandbox = Sandbox();
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
  content::KoAssetHelper::Unzip(bytes, (sandbox / "data").string() + "/");

  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(sandbox, ec)) {
    if (entry.path().filename() != "data") std::abort();  // written outside the folder
  }
  fs::remove_all(sandbox / "data", ec);
  fs::create_directories(sandbox / "data", ec);

  // The same bytes as a bundle file.
  fs::path bundle = sandbox / "bundle";
  {
    std::FILE* out = std::fopen(bundle.c_str(), "wb");
    if (out) {
      std::fwrite(data, 1, size, out);
      std::fclose(out);
    }
  }
  if (auto loaded = engine::AssetBundle::LoadFromFile(bundle)) {
    for (const auto& name : loaded->GetAllAssetNames()) loaded->LoadAsset<engine::TextAsset>(name);
  }
  fs::remove(bundle, ec);
  return 0;
}
