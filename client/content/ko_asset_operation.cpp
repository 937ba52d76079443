/*
 * Holds one cached bundle and loads it either at once or through a request that is polled. Both
 * kinds fill the same assetBundle pointer, and a null pointer means not loaded yet, failed, or
 * unloaded at count zero. The manager raises refCount itself; only the way down is handled here.
 */
#include "client/content/ko_asset_operation.h"

#include "client/content/ko_asset_helper.h"
#include "engine/core/application.h"
#include "engine/core/log.h"

namespace content {
namespace {

std::filesystem::path BundlePath(const std::string& name) { return KoAssetHelper::ContentFolder() / name; }

std::filesystem::path PathOfUrl(const std::string& url) {
  constexpr std::string_view kFile = "file://";
  return url.rfind(kFile, 0) == 0 ? std::filesystem::path(url.substr(kFile.size())) : std::filesystem::path(url);
}

}  // namespace

void KoAssetOperation::PrintAllAssetsName() const {
  engine::Log::Info("------{}------", assetBundleName);
  if (!assetBundle) return;
  for (const auto& name : assetBundle->GetAllAssetNames()) engine::Log::Info("{}", name);
}

void KoAssetOperation::ReduceRef() {
  // Surplus releases are ignored, so the count never goes below zero.
  if (refCount <= 0) return;
  if (--refCount == 0 && assetBundle) {
    assetBundle->Unload(true);
    assetBundle.reset();
  }
}

void KoAssetOperation::LoadNow() {
  if (assetBundle) return;
  const auto path = BundlePath(assetBundleName);
  std::string why;
  assetBundle = engine::AssetBundle::LoadFromFile(path, &why);
  if (!assetBundle) engine::Log::Warning("filePath : {} ({})", path.string(), why);
}

KoAssetSyncOperation::KoAssetSyncOperation(std::string name) : KoAssetOperation(std::move(name)) { LoadNow(); }

KoAssetAsyncOperation::KoAssetAsyncOperation(std::string name) : KoAssetOperation(std::move(name)) {
  www = engine::AssetBundle::LoadFromFileAsync(PathOfUrl(KoAssetHelper::LocalAssetBundleUrl() + assetBundleName));
}

// Polling has effects: the first call after the request finishes takes over its bundle or logs its
// error. Dropping www afterwards makes later calls return true at once, without logging twice.
bool KoAssetAsyncOperation::IsDone() {
  if (!www || !error.empty()) return true;
  if (!www->isDone()) return false;
  error = www->error();
  if (error.empty()) {
    // A synchronous request may have loaded it meanwhile.
    if (!assetBundle) assetBundle = www->assetBundle();
  } else {
    engine::Log::Error("AssetBundleLoadOperation WWW [{}] Exception:{}", assetBundleName, error);
  }
  www.reset();
  return true;
}

}  // namespace content
