/*
 * Opens zip archives as asset bundles, loads assets from them by kind and name, and parses the
 * manifest that says which bundle needs which. An opened bundle joins a process-wide list that
 * lookups search, and leaves it when unloaded or destroyed. An asynchronous load opens the archive
 * on another thread, then a hook in the Input phase reads the index and completes the request. The
 * registry has no lock, so apart from that archive opening, everything here belongs on the thread
 * that runs the frame loop.
 */
#include "engine/resources/asset_bundle.h"

#include <algorithm>
#include <functional>
#include <future>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/reset_registry.h"
#include "engine/resources/resource_files.h"
#include "engine/resources/zip_archive.h"

namespace engine {
namespace {

struct PendingBundle {
  std::shared_ptr<AssetBundleCreateRequest> request;
  // Comes from std::async, so destroying an entry whose read is still running blocks until it
  // ends.
  std::future<std::unique_ptr<ZipReader>> read;
  std::filesystem::path path;
  // Shared with the worker, which writes to it; read it only once `read` is ready.
  std::shared_ptr<std::string> error;
};

struct Registry {
  // Not owned. Each bundle adds itself on opening and must take itself off before its memory goes.
  std::vector<AssetBundle*> loaded;
  std::vector<PendingBundle> pending;
  Engine::HookId hook = 0;
};

Registry& R() {
  static Registry r;
  return r;
}

// Requests still reading are dropped with the run; loaded bundles leave with their holders.
const ResetOnShutdown resetBundles{"engine.AssetBundle", [] { R().pending.clear(); }};

bool Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return false;
}

}  // namespace

class AssetBundlePoller {
 public:
  static void Poll();
};

std::shared_ptr<AssetBundle> AssetBundle::Open(const std::filesystem::path& path, std::unique_ptr<ZipReader> reader,
                                               std::string* error) {
  // Opening the archive failed; the reason was left to OpenFile.
  if (!reader) return nullptr;
  auto index = reader->Find(kIndexEntry);
  if (!index) {
    Fail(error, path.string() + ": no " + kIndexEntry);
    return nullptr;
  }
  auto text = reader->Read(*index, 16ull << 20, error);
  if (!text) return nullptr;
  // With exceptions off, bad JSON yields a discarded value, which the is_object test below turns
  // away.
  auto document = nlohmann::json::parse(text->begin(), text->end(), nullptr, false);
  if (!document.is_object() || !document.contains("assets") || !document["assets"].is_array()) {
    Fail(error, path.string() + ": " + kIndexEntry + " names no assets");
    return nullptr;
  }
  std::shared_ptr<AssetBundle> bundle(new AssetBundle());
  bundle->name_ = path.filename().string();
  // Entries that are not strings or not safe paths are dropped without failing the bundle.
  // Contains then denies them, so they cannot be loaded by name.
  for (const auto& name : document["assets"]) {
    if (name.is_string() && Resources::IsSafePath(name.get<std::string>())) {
      bundle->assetNames_.push_back(name.get<std::string>());
    }
  }
  bundle->reader_ = std::move(reader);
  // Comes last, so a bundle that failed to open is never listed and a listed one has its names and
  // reader.
  bundle->Register();
  return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::filesystem::path& path, std::string* error) {
  return Open(path, ZipReader::OpenFile(path, error), error);
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::filesystem::path& path) {
  auto& r = R();
  PendingBundle p;
  p.request = std::make_shared<AssetBundleCreateRequest>();
  p.path = path;
  p.error = std::make_shared<std::string>();
  // The worker gets its own copy of the path and a share of the error string, and touches nothing
  // in the registry.
  p.read = std::async(std::launch::async, [path, error = p.error] { return ZipReader::OpenFile(path, error.get()); });
  r.pending.push_back(std::move(p));
  // Engine shutdown drops hooks, so the stored id may be stale; the hook is added again when it is
  // gone.
  if (!Engine::HasHook(r.hook)) r.hook = Engine::AddHook(FramePhase::Input, AssetBundlePoller::Poll);
  return r.pending.back().request;
}

// The list is moved out first, so a load started while a request completes can append to the
// registry without disturbing this loop. Unfinished entries go back afterwards, behind such new
// ones.
void AssetBundlePoller::Poll() {
  auto pending = std::move(R().pending);
  R().pending.clear();
  std::vector<PendingBundle> still;
  for (auto& p : pending) {
    // A zero wait only asks whether the read is done and never holds up the frame.
    if (p.read.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      still.push_back(std::move(p));
      continue;
    }
    std::string error = *p.error;
    p.request->bundle_ = AssetBundle::Open(p.path, p.read.get(), &error);
    if (!p.request->bundle_) p.request->error_ = error.empty() ? p.path.string() + ": cannot be read" : error;
    // Completed last, when the bundle or the error is already in place for whoever is waiting.
    p.request->Complete();
  }
  for (auto& p : still) R().pending.push_back(std::move(p));
}

// Takes the raw pointer off the loaded list before the object disappears.
AssetBundle::~AssetBundle() { Unload(true); }

void AssetBundle::Register() {
  loaded_ = true;
  R().loaded.push_back(this);
}

bool AssetBundle::Contains(std::string_view assetName) const {
  return std::find(assetNames_.begin(), assetNames_.end(), assetName) != assetNames_.end();
}

// Assets are cached by kind and name together, so one name can serve two kinds. A failed read or
// decode is not cached and is tried again on the next call. After Unload this gives null, even for
// an asset still in the cache.
std::shared_ptr<void> AssetBundle::LoadKind(ResourceKind kind, std::string_view assetName) {
  if (!loaded_ || !Contains(assetName)) return nullptr;
  const auto key = std::make_pair(kind, std::string(assetName));
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  // A file missing from the archive is reported as nullopt, leaving ReadResourceFiles to decide
  // what that means.
  auto files =
      ReadResourceFiles(kind, key.second, [this](const std::string& file) -> std::optional<std::vector<std::uint8_t>> {
        auto index = reader_->Find(file);
        if (!index) return std::nullopt;
        return reader_->Read(*index, kMaxEntryBytes);
      });
  if (!files) return nullptr;
  auto asset = DecodeResource(kind, key.second, std::move(*files));
  if (asset) cache_[key] = asset;
  return asset;
}

// Repeated calls are fine: `loaded_` guards the list removal. Passing true drops only the cache's
// own references, so an asset held elsewhere lives on. Passing false first and true later still
// clears the cache.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  if (loaded_) {
    auto& loaded = R().loaded;
    loaded.erase(std::remove(loaded.begin(), loaded.end(), this), loaded.end());
    loaded_ = false;
  }
  if (unloadAllLoadedObjects) cache_.clear();
}

std::shared_ptr<void> AssetBundle::FindInLoaded(ResourceKind kind, std::string_view path) {
  auto& loaded = R().loaded;
  // Searches from the newest bundle back, so a later one overrides an earlier one with the same
  // asset name. The first bundle that lists the name settles the result: if its load fails the
  // answer is null, and older bundles are not tried.
  for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) {
    if ((*it)->Contains(path)) return (*it)->LoadKind(kind, path);
  }
  return nullptr;
}

std::size_t AssetBundle::loadedCount() { return R().loaded.size(); }

std::shared_ptr<AssetBundleManifest> AssetBundleManifest::Parse(std::string_view json, std::string* error) {
  auto document = nlohmann::json::parse(json, nullptr, false);
  if (!document.is_object() || !document.contains("bundles") || !document["bundles"].is_object()) {
    Fail(error, "the manifest has no \"bundles\" object");
    return nullptr;
  }
  auto manifest = std::make_shared<AssetBundleManifest>();
  for (auto& [bundle, dependencies] : document["bundles"].items()) {
    // Creates the entry before looking at the value, so a bundle whose dependencies are not an
    // array is still listed, with none.
    auto& list = manifest->dependencies_[bundle];
    if (!dependencies.is_array()) continue;
    for (const auto& dependency : dependencies) {
      if (dependency.is_string()) list.push_back(dependency.get<std::string>());
    }
  }
  return manifest;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> names;
  for (const auto& [name, _] : dependencies_) names.push_back(name);
  return names;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(const std::string& bundle) const {
  auto it = dependencies_.find(bundle);
  return it == dependencies_.end() ? std::vector<std::string>{} : it->second;
}

// Lists each dependency after its own dependencies, so loading in this order meets every need
// first. If a needs b and c, and b needs c, the result for a is c, b. A name is marked as seen
// before it is visited, which ends cycles, and the starting bundle is marked from the outset, so
// it never appears in its own list.
std::vector<std::string> AssetBundleManifest::GetAllDependencies(const std::string& bundle) const {
  std::vector<std::string> order;
  std::set<std::string> seen{bundle};
  std::function<void(const std::string&)> visit = [&](const std::string& name) {
    for (const auto& dependency : GetDirectDependencies(name)) {
      if (!seen.insert(dependency).second) continue;
      visit(dependency);
      order.push_back(dependency);
    }
  };
  visit(bundle);
  return order;
}

}  // namespace engine
