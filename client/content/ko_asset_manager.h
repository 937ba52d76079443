#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/content/ko_asset_operation.h"
#include "client/content/ko_bundle_version.h"
#include "client/content/progress_event_args_ex.h"
#include "client/foundation/mono_singleton.h"
#include "engine/resources/asset_bundle.h"
#include "engine/routine/routine.h"

namespace engine {
class GameObject;
}

namespace content {

// Asset bundles of the data folder: resolves asset keys through the current manifest, loads
// a bundle's dependencies before it, keeps every bundle in a cache with a reference count
// and hands out assets or instances (which release their bundles when destroyed). `Init`
// selects the installed content and unpacks the packaged content on a first start.
// Main thread.
class KoAssetManager : public foundation::MonoSingleton<KoAssetManager> {
 public:
  static constexpr const char* kTypeName = "KoAssetManager";
  static constexpr const char* kManifestBundle = "Android";
  static constexpr const char* kManifestAsset = "AssetBundleManifest";

  std::shared_ptr<engine::AssetBundleManifest> manifest;
  std::map<std::string, std::unique_ptr<KoAssetOperation>> dict_cache;
  KoBundleVersion bundleVersion;

  using foundation::MonoSingleton<KoAssetManager>::Init;
  // Step 1 of the update, frame-driven: `action` once the installed content is ready, or
  // `failed` with the reason when a manifest or the packaged archive cannot be read.
  void Init(std::function<void()> action, std::shared_ptr<ProgressEventArgsEx> args,
            std::function<void(const std::string&)> failed = nullptr);
  engine::Routine DownloadVersion(std::function<void()> action, std::shared_ptr<ProgressEventArgsEx> args,
                                  std::function<void(const std::string&)> failed);
  // Reads a manifest file off the main thread, reporting "(" percentage "%)".
  engine::Routine LoadVersion(std::string path, std::shared_ptr<ProgressEventArgsEx> args,
                              std::shared_ptr<std::optional<std::string>> text);

  template <typename T>
  std::shared_ptr<T> Get(const std::string& key) {
    const AssetInfo* info = Resolve(key);
    return info ? GetAsset<T>(info->bundle, info->asset) : nullptr;
  }
  engine::GameObject* InstantiateSync(const std::string& key);
  void Load(const std::string& key, std::function<void(std::shared_ptr<engine::ViewAsset>)> handler);
  void Instantiate(const std::string& key, std::function<void(engine::GameObject*)> handler);
  std::optional<std::vector<std::uint8_t>> GetConfig(const std::string& filepath);

  template <typename T>
  std::shared_ptr<T> GetAsset(const std::string& assetBundleName, const std::string& assetName) {
    auto* op = LoadWithDependencies(assetBundleName);
    return op ? op->GetAsset<T>(assetName) : nullptr;
  }

  // The cache entry of a bundle, or null.
  const KoAssetOperation* Cached(const std::string& bundle) const;
  // Forgets every bundle (tests and a content switch).
  void Clear();

 private:
  const AssetInfo* Resolve(const std::string& key) const;
  bool EnsureManifest();
  KoAssetOperation* LoadFromCache(const std::string& assetBundleName, bool* cached);
  KoAssetOperation* LoadFromCacheAsync(const std::string& assetBundleName, bool* cached);
  KoAssetOperation* LoadWithDependencies(const std::string& assetBundleName);
  engine::Routine LoadAsset(std::string assetBundleName, std::string assetName,
                            std::function<void(std::shared_ptr<engine::ViewAsset>)> handler);
  void Track(engine::GameObject* copy, const std::string& key, const std::string& bundle);
  void OnTrackedDestroyed(const std::vector<std::string>& bundles);

  std::shared_ptr<engine::AssetBundle> manifestBundle_;
  std::shared_ptr<engine::AssetBundleCreateRequest> manifestRequest_;
};

}  // namespace content
