#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources/async_operation.h"
#include "engine/resources/resources.h"

namespace engine {

class ZipReader;
class AssetBundle;
class AssetBundlePoller;

// A bundle load that finishes on a later frame; `assetBundle` is null after a failure, and
// `error` then says why.
class AssetBundleCreateRequest : public AsyncOperation {
 public:
  const std::shared_ptr<AssetBundle>& assetBundle() const { return bundle_; }
  const std::string& error() const { return error_; }

 private:
  friend class AssetBundlePoller;
  std::shared_ptr<AssetBundle> bundle_;
  std::string error_;
};

// An asset bundle: a zip archive holding resource files under their store paths
// ("UI/game_main.json", "atlas/pet.png" + "atlas/pet.json") and the entry "bundle.json",
// {"assets": ["UI/game_main", "atlas/pet"]}, naming the assets it offers. Assets decode
// through the same code as the built-in store. While a bundle is loaded, the store serves
// its assets before the folder's (a view's sprite references resolve through the bundles
// loaded before it). Main thread, except the worker read of LoadFromFileAsync.
class AssetBundle {
 public:
  static constexpr const char* kIndexEntry = "bundle.json";
  // The largest file a bundle may hold once expanded.
  static constexpr std::uint64_t kMaxEntryBytes = 256ull << 20;

  // Null (reason in `error`) when the file is not a bundle.
  static std::shared_ptr<AssetBundle> LoadFromFile(const std::filesystem::path& path, std::string* error = nullptr);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::filesystem::path& path);
  ~AssetBundle();
  AssetBundle(const AssetBundle&) = delete;
  AssetBundle& operator=(const AssetBundle&) = delete;

  const std::string& name() const { return name_; }
  const std::vector<std::string>& GetAllAssetNames() const { return assetNames_; }
  bool Contains(std::string_view assetName) const;
  bool isLoaded() const { return loaded_; }

  template <typename T>
  std::shared_ptr<T> LoadAsset(std::string_view assetName) {
    return std::static_pointer_cast<T>(LoadKind(ResourceKindOf<T>::kKind, assetName));
  }

  // Leaves the store's bundles; with `unloadAllLoadedObjects` its decoded assets are dropped
  // too (they live on only where a caller still holds them).
  void Unload(bool unloadAllLoadedObjects);

  // The asset of a loaded bundle that offers `path` (the most recently loaded first).
  static std::shared_ptr<void> FindInLoaded(ResourceKind kind, std::string_view path);
  static std::size_t loadedCount();

 private:
  friend class AssetBundlePoller;
  AssetBundle() = default;
  static std::shared_ptr<AssetBundle> Open(const std::filesystem::path& path, std::unique_ptr<ZipReader> reader,
                                           std::string* error);
  void Register();
  std::shared_ptr<void> LoadKind(ResourceKind kind, std::string_view assetName);

  std::string name_;
  std::unique_ptr<ZipReader> reader_;
  std::vector<std::string> assetNames_;
  std::map<std::pair<ResourceKind, std::string>, std::shared_ptr<void>, std::less<>> cache_;
  bool loaded_ = false;
};

// The dependency manifest of a content build: the text asset "AssetBundleManifest", JSON
// {"bundles": {"ui": ["atlas_comm"], "atlas_comm": []}} naming each bundle's direct dependencies.
class AssetBundleManifest {
 public:
  // Null when the text is not such a document.
  static std::shared_ptr<AssetBundleManifest> Parse(std::string_view json, std::string* error = nullptr);

  std::vector<std::string> GetAllAssetBundles() const;
  std::vector<std::string> GetDirectDependencies(const std::string& bundle) const;
  // Direct and indirect, each once, a dependency before what depends on it; a cycle is cut.
  std::vector<std::string> GetAllDependencies(const std::string& bundle) const;

 private:
  std::map<std::string, std::vector<std::string>> dependencies_;
};

}  // namespace engine
