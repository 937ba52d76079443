// The content manifest and the bundles' dependency manifest from arbitrary bytes: nothing
// crashes, a manifest that parses writes back to one that parses equal, and dependency walks
// end whatever cycles the document holds.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "client/content/ko_bundle_version.h"
#include "engine/core/log.h"
#include "engine/resources/asset_bundle.h"

// Refusals are logged; the log would cost more than the work.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::ClearSinks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto manifest = content::KoBundleVersion::Parse(text, "http://default/")) {
    auto again = content::KoBundleVersion::Parse(manifest->ToJson(), "http://other/");
    if (!again || !(*again == *manifest)) std::abort();
    if (!manifest->GetDiff(*manifest).empty()) std::abort();
  }
  if (auto dependencies = engine::AssetBundleManifest::Parse(text)) {
    for (const auto& bundle : dependencies->GetAllAssetBundles()) {
      for (const auto& dependency : dependencies->GetAllDependencies(bundle)) {
        if (dependency == bundle) std::abort();
      }
    }
  }
  return 0;
}
