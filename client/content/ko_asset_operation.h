#pragma once

#include <memory>
#include <string>

#include "engine/resources/asset_bundle.h"
#include "engine/resources/resources.h"

namespace content {

// One bundle of the manager's cache with the count of the loads that hold it.
class KoAssetOperation {
 public:
  virtual ~KoAssetOperation() = default;

  std::string assetBundleName;
  int refCount = 0;
  std::shared_ptr<engine::AssetBundle> assetBundle;

  const std::shared_ptr<engine::AssetBundle>& Current() const { return assetBundle; }
  template <typename T>
  std::shared_ptr<T> GetAsset(const std::string& assetName) const {
    return assetBundle ? assetBundle->LoadAsset<T>(assetName) : nullptr;
  }
  void PrintAllAssetsName() const;
  // One load fewer; the last one unloads the bundle and what was loaded from it.
  void ReduceRef();
  // Loads the bundle file again after it was unloaded, or at once when an asynchronous load
  // has not finished (a synchronous request cannot wait).
  void LoadNow();
  virtual bool IsDone() { return true; }

 protected:
  explicit KoAssetOperation(std::string name) : assetBundleName(std::move(name)) {}
};

// Loads the bundle file of the data folder at once; a file that cannot be loaded logs
// "filePath : " + its path and leaves `assetBundle` none.
class KoAssetSyncOperation : public KoAssetOperation {
 public:
  explicit KoAssetSyncOperation(std::string name);
};

// Loads the bundle at `KoAssetHelper::LocalAssetBundleUrl()` + name without blocking.
class KoAssetAsyncOperation : public KoAssetOperation {
 public:
  explicit KoAssetAsyncOperation(std::string name);
  std::string error;
  std::shared_ptr<engine::AssetBundleCreateRequest> www;
  bool IsDone() override;
};

}  // namespace content
