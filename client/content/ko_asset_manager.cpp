/*
 * Chooses the installed or the packaged content at start, then serves assets out of bundles with
 * reference counts. DownloadVersion must finish first: it fills bundleVersion, which Resolve uses
 * to turn a key into a bundle and an asset name. The blocking and the frame-driven load paths
 * differ in how they wait, but share dict_cache, so a bundle loaded by one is reused by the other.
 * A load adds a reference to the bundle and to its dependencies, and the tracker on an
 * instantiated copy gives those references back when the copy is destroyed.
 */
#include "client/content/ko_asset_manager.h"

#include <fstream>
#include <sstream>
#include <thread>

#include "client/content/content_signature.h"
#include "client/content/installed_content.h"
#include "client/content/ko_asset_helper.h"
#include "client/content/ko_asset_updator.h"
#include "client/content/ko_res_tracker.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/resources/text_asset.h"
#include "engine/resources/zip_archive.h"
#include "engine/routine/routines.h"
#include "engine/view/instantiate.h"
#include "engine/view/view_asset.h"

namespace content {
namespace {

// Runs `work` on a thread of its own; the routine that awaits `done` resumes on the main thread.
template <typename T>
struct WorkerResult {
  // Written last by the worker. Once a reader sees true, value is complete and no longer touched
  // by the thread, so value needs no lock of its own.
  std::atomic<bool> done{false};
  T value{};
};

// The thread is detached and shares ownership of the result, so a routine that ends early leaves
// no dangling pointer behind. For the same reason work must own what it uses, as the lambdas here
// do by capturing by value. An exception must not leave work, since nothing on that thread catches
// it and the program would end.
template <typename T, typename F>
std::shared_ptr<WorkerResult<T>> StartWorker(F work) {
  auto result = std::make_shared<WorkerResult<T>>();
  std::thread([result, work = std::move(work)]() mutable {
    // The value has to be stored before done is set; the other order would let the main thread
    // read a half-written value.
    result->value = work();
    result->done = true;
  }).detach();
  return result;
}

// Cuts the fraction to a whole percentage and adds the closing "%)" to the prefix, which brings
// the opening bracket: 0.5 with "(" gives "(50%)". Anything below one percent gives an empty text,
// so the waiting loops that pass 0 report progress without showing a number.
void Report(ProgressEventArgsEx& args, double fraction, const char* prefix) {
  if (!args.onProgress) return;
  args.Percentage = static_cast<double>(static_cast<int>(fraction * 100));
  args.Text = args.Percentage > 0 ? prefix + std::to_string(static_cast<int>(args.Percentage)) + "%)" : std::string();
  args.onProgress(args);
}

}  // namespace

void KoAssetManager::Init(std::function<void()> action, std::shared_ptr<ProgressEventArgsEx> args,
                          std::function<void(const std::string&)> failed) {
  if (!args) args = std::make_shared<ProgressEventArgsEx>();
  engine::Routines::Start(DownloadVersion(std::move(action), std::move(args), std::move(failed)), this);
}

// The parameters are taken by value because the routine runs on after its caller has moved on. The
// result goes out through text, which holds nullopt when the file could not be read.
engine::Routine KoAssetManager::LoadVersion(std::string path, std::shared_ptr<ProgressEventArgsEx> args,
                                            std::shared_ptr<std::optional<std::string>> text) {
  auto read = StartWorker<std::optional<std::string>>([path] { return KoAssetHelper::ReadFile(path); });
  while (!read->done) {
    Report(*args, 0, "(");
    co_await engine::NextFrame{};
  }
  Report(*args, 1, "(");
  *text = std::move(read->value);
}

// Settles bundleVersion first and unpacks second. isFirst stays true on each path that picks the
// packaged manifest, and only an installed manifest that passes its checks clears it. Every exit
// calls either action or fail, so the caller hears exactly one outcome if the routine runs to its
// end.
engine::Routine KoAssetManager::DownloadVersion(std::function<void()> action, std::shared_ptr<ProgressEventArgsEx> args,
                                                std::function<void(const std::string&)> failed) {
  auto fail = [failed](const std::string& why) {
    engine::Log::Error("{}", why);
    if (failed) failed(why);
  };
  bool isFirst = true;
  auto text = std::make_shared<std::optional<std::string>>();
  // The packaged manifest is needed even when content is installed: its version is compared with
  // the installed one, and it is the fallback whenever the installed one is rejected.
  co_await LoadVersion(KoAssetHelper::StreamingVersionPath(), args, text);
  std::string why;
  std::optional<KoBundleVersion> packaged;
  if (*text) packaged = KoBundleVersion::Parse(**text, KoAssetHelper::GetHotfixUrl(), &why);
  if (!packaged) {
    fail("packaged content manifest " + KoAssetHelper::StreamingVersionPath() + ": " +
         (*text ? why : std::string("cannot be read")));
    co_return;
  }
  // Content of the layout before its own folder is moved there; an update cut short while its
  // files were being moved in is finished, or dropped.
  InstalledContent::MigrateFromDataFolder(*packaged);
  // Has to come before the current manifest is looked at, because finishing an interrupted update
  // can change which manifest and files are in place.
  KoAssetUpdator::RecoverInterruptedUpdate();
  std::error_code ec;
  if (!std::filesystem::exists(KoAssetHelper::CurVersionPath(), ec)) {
    bundleVersion = *packaged;
  } else {
    co_await LoadVersion(KoAssetHelper::CurVersionPath(), args, text);
    std::optional<KoBundleVersion> current;
    if (*text) current = KoBundleVersion::Parse(**text, KoAssetHelper::GetHotfixUrl(), &why);
    if (!current) {
      // Written only through a rename, so this is damage from outside: start again from the package.
      engine::Log::Warning("current content manifest {} is unusable ({}); the packaged content is installed again",
                           KoAssetHelper::CurVersionPath(), *text ? why : std::string("cannot be read"));
      bundleVersion = *packaged;
    } else if (KoAssetHelper::IsGreater(packaged->version, current->version)) {
      bundleVersion = *packaged;
    } else {
      const auto signature = KoAssetHelper::ReadFile(KoAssetHelper::CurSignaturePath());
      // A missing or wrong signature does not reject the installed content here. It only takes
      // away the manifest's say over the download address, which falls back to the configured one;
      // the files themselves are still compared with the manifest below.
      if (!signature || !ContentSignature::Verify(**text, *signature, KoAssetHelper::publisherKey)) {
        if (current->hotfix_url != KoAssetHelper::GetHotfixUrl()) {
          engine::Log::Warning(
              "the installed content manifest is not signed by the content publisher; its "
              "hotfix_url {} is ignored",
              current->hotfix_url);
        }
        current->hotfix_url = KoAssetHelper::GetHotfixUrl();
      }
      // Checks on a worker with its own copy of the manifest, so frames keep running. An empty
      // result means the files match; otherwise it holds the reason.
      auto check =
          StartWorker<std::optional<std::string>>([manifest = *current] { return InstalledContent::Check(manifest); });
      while (!check->done) co_await engine::NextFrame{};
      if (check->value) {
        engine::Log::Error(
            "installed content does not match its manifest ({}); the packaged content is installed "
            "again",
            *check->value);
        // Dropped before unpacking starts, as the recorded manifest does not describe the files
        // that are about to be written.
        InstalledContent::ForgetRecordedManifest();
        bundleVersion = *packaged;
      } else {
        bundleVersion = *current;
        isFirst = false;
      }
    }
  }
  co_await engine::NextFrame{};
  if (!isFirst) {
    if (action) action();
    co_return;
  }

  // From here on bundleVersion equals the packaged manifest, so the archive named after its
  // version and the list it is checked against belong together.
  const std::filesystem::path archivePath = KoAssetHelper::StreamingFolder() / (bundleVersion.version + ".zip");
  // A null pointer stands for a file that could not be read. The bytes are copied into a shared
  // vector because the zip reader is opened on one.
  auto archive = StartWorker<std::shared_ptr<std::vector<std::uint8_t>>>([archivePath] {
    auto bytes = KoAssetHelper::ReadFile(archivePath);
    return bytes ? std::make_shared<std::vector<std::uint8_t>>(bytes->begin(), bytes->end())
                 : std::shared_ptr<std::vector<std::uint8_t>>();
  });
  while (!archive->done) {
    Report(*args, 0, "首次安装正在解压(");
    co_await engine::NextFrame{};
  }
  if (!archive->value) {
    fail("packaged content archive " + archivePath.string() + " cannot be read");
    co_return;
  }
  auto reader = engine::ZipReader::OpenMemory(archive->value, &why);
  // All checks on the archive come before the first entry is written, so a rejected archive leaves
  // the content folder untouched. The conditions stop at the first failure, and why then holds
  // that reason.
  if (!reader || !KoAssetHelper::CheckArchive(*reader, &why) || !KoAssetHelper::CheckListed(*reader, *packaged, &why)) {
    fail("packaged content archive " + archivePath.string() + ": " + why);
    co_return;
  }
  const std::string unzipPath = KoAssetHelper::ContentFolder().string() + "/";
  const std::size_t n = reader->size();
  // Unpacks one entry per frame to keep the screen alive. The fraction uses the index of the entry
  // just written: with 4 entries it shows 0, 25, 50 and 75, and never 100.
  for (std::size_t i = 0; i < n; ++i) {
    if (!KoAssetHelper::UnzipEntry(*reader, i, unzipPath, &why)) {
      fail("packaged content archive " + archivePath.string() + ": " + why);
      co_return;
    }
    Report(*args, static_cast<double>(i) / static_cast<double>(n), "首次安装正在解压(");
    co_await engine::NextFrame{};
  }
  if (action) action();
}

// The pointer refers into bundleVersion, so it must not be kept across anything that may assign a
// new manifest. An unknown key gives null and adds nothing to the map.
const AssetInfo* KoAssetManager::Resolve(const std::string& key) const {
  auto it = bundleVersion.assets.find(key);
  return it == bundleVersion.assets.end() ? nullptr : &it->second;
}

// Blocking counterpart of the manifest wait in LoadAsset. Both fill the same members, so whichever
// finishes first serves the other. A failure leaves manifest null and the next call tries again.
bool KoAssetManager::EnsureManifest() {
  if (manifest) return true;
  std::string why;
  const auto path = KoAssetHelper::ContentFolder() / kManifestBundle;
  manifestBundle_ = engine::AssetBundle::LoadFromFile(path, &why);
  if (!manifestBundle_) {
    engine::Log::Warning("filePath : {} ({})", path.string(), why);
    return false;
  }
  auto text = manifestBundle_->LoadAsset<engine::TextAsset>(kManifestAsset);
  if (text) manifest = engine::AssetBundleManifest::Parse(text->text(), &why);
  if (!manifest) engine::Log::Error("{} has no usable {}", path.string(), kManifestAsset);
  return manifest != nullptr;
}

// Adds one reference for the caller. A new entry loads its file in its constructor and stays in
// the cache even if that fails; the next call finds it and LoadNow tries the file again, which
// also brings back a bundle unloaded at zero.
KoAssetOperation* KoAssetManager::LoadFromCache(const std::string& assetBundleName, bool* cached) {
  auto it = dict_cache.find(assetBundleName);
  if (it != dict_cache.end()) {
    *cached = true;
    ++it->second->refCount;
    it->second->LoadNow();
    return it->second.get();
  }
  *cached = false;
  auto op = std::make_unique<KoAssetSyncOperation>(assetBundleName);
  op->refCount = 1;
  return dict_cache.emplace(assetBundleName, std::move(op)).first->second.get();
}

KoAssetOperation* KoAssetManager::LoadFromCacheAsync(const std::string& assetBundleName, bool* cached) {
  auto it = dict_cache.find(assetBundleName);
  if (it != dict_cache.end()) {
    *cached = true;
    // The reference is taken before the load has finished, so callers arriving during the wait
    // share one request instead of starting a second.
    ++it->second->refCount;
    // Unloaded when its count reached zero: load it again.
    if (!it->second->assetBundle && it->second->IsDone()) it->second->LoadNow();
    return it->second.get();
  }
  *cached = false;
  auto op = std::make_unique<KoAssetAsyncOperation>(assetBundleName);
  op->refCount = 1;
  return dict_cache.emplace(assetBundleName, std::move(op)).first->second.get();
}

// Dependencies come first so that references into them resolve when the bundle's assets are read.
// Each gets its own reference: loading "ui", which depends on "atlas_comm", raises both counts by
// one.
KoAssetOperation* KoAssetManager::LoadWithDependencies(const std::string& assetBundleName) {
  if (!EnsureManifest()) return nullptr;
  const auto dependencies = manifest->GetAllDependencies(assetBundleName);
  engine::Log::Info("------------{}--------------------", assetBundleName);
  for (const auto& dependency : dependencies) engine::Log::Info("{}", dependency);
  bool cached = false;
  for (const auto& dependency : dependencies) LoadFromCache(dependency, &cached);
  return LoadFromCache(assetBundleName, &cached);
}

// Takes no reference itself; it records which ones the preceding load took, the dependencies plus
// the bundle, so that destruction returns the same set. Call it once per load.
void KoAssetManager::Track(engine::GameObject* copy, const std::string& key, const std::string& bundle) {
  auto* tracker = copy->AddComponent<KoResTracker>();
  tracker->Key = key;
  if (manifest) tracker->bundles = manifest->GetAllDependencies(bundle);
  tracker->bundles.push_back(bundle);
  tracker->OnDestroyed.push_back([](const std::string&, const std::vector<std::string>& bundles) {
    // A copy can be destroyed after the manager is gone, for instance while shutting down, and
    // must not bring the singleton back.
    if (KoAssetManager::HasInstance()) KoAssetManager::Instance()->OnTrackedDestroyed(bundles);
  });
}

void KoAssetManager::OnTrackedDestroyed(const std::vector<std::string>& bundles) {
  for (const auto& bundle : bundles) {
    // Bundles no longer in the cache, as after Clear, are skipped.
    if (auto it = dict_cache.find(bundle); it != dict_cache.end()) it->second->ReduceRef();
  }
}

engine::GameObject* KoAssetManager::InstantiateSync(const std::string& key) {
  const AssetInfo* info = Resolve(key);
  if (!info) return nullptr;
  auto view = GetAsset<engine::ViewAsset>(info->bundle, info->asset);
  if (!view) return nullptr;
  engine::GameObject* copy = engine::Instantiate(*view, nullptr);
  if (!copy) return nullptr;
  std::string name = copy->name();
  // Removes the 7 characters of "(Clone)", so "panel(Clone)" becomes "panel". The callback-based
  // Instantiate keeps the suffix.
  if (auto at = name.find("(Clone)"); at != std::string::npos) name.erase(at, 7);
  copy->SetName(name);
  Track(copy, key, info->bundle);
  return copy;
}

engine::Routine KoAssetManager::LoadAsset(std::string assetBundleName, std::string assetName,
                                          std::function<void(std::shared_ptr<engine::ViewAsset>)> handler) {
  if (!manifest) {
    if (!manifestRequest_) {
      manifestRequest_ = engine::AssetBundle::LoadFromFileAsync(KoAssetHelper::ContentFolder() / kManifestBundle);
    }
    // A local share keeps the request alive across frames even if Clear drops the member. Routines
    // waiting at the same time share this one request, hence the second test of manifest below:
    // another may have parsed it already.
    auto request = manifestRequest_;
    while (!request->isDone()) co_await engine::NextFrame{};
    if (!manifest && request->assetBundle()) {
      manifestBundle_ = request->assetBundle();
      if (auto text = manifestBundle_->LoadAsset<engine::TextAsset>(kManifestAsset)) {
        manifest = engine::AssetBundleManifest::Parse(text->text());
      }
    }
    if (!manifest) {
      engine::Log::Error("AssetBundleLoadOperation WWW [{}] Exception:{}", kManifestBundle, request->error());
      if (handler) handler(nullptr);
      co_return;
    }
  }
  bool cached = false;
  // Waits for each dependency in turn before the bundle itself is requested. An operation that
  // failed also counts as done, so a broken dependency does not stall the loop.
  for (const auto& dependency : manifest->GetAllDependencies(assetBundleName)) {
    KoAssetOperation* op = LoadFromCacheAsync(dependency, &cached);
    while (!op->IsDone()) co_await engine::NextFrame{};
  }
  KoAssetOperation* op = LoadFromCacheAsync(assetBundleName, &cached);
  while (!op->IsDone()) co_await engine::NextFrame{};
  op->PrintAllAssetsName();
  auto asset = op->GetAsset<engine::ViewAsset>(assetName);
  if (handler) handler(std::move(asset));
}

void KoAssetManager::Load(const std::string& key, std::function<void(std::shared_ptr<engine::ViewAsset>)> handler) {
  const AssetInfo* info = Resolve(key);
  if (!info) {
    // For an unknown key the handler runs inside this call, not in a later frame; callers must be
    // ready for both.
    if (handler) handler(nullptr);
    return;
  }
  engine::Routines::Start(LoadAsset(info->bundle, info->asset, std::move(handler)), this);
}

void KoAssetManager::Instantiate(const std::string& key, std::function<void(engine::GameObject*)> handler) {
  const AssetInfo* info = Resolve(key);
  // Copied rather than held as a pointer, because the callback runs in a later frame when
  // bundleVersion may have been replaced.
  const std::string bundle = info ? info->bundle : std::string();
  Load(key, [this, key, bundle, handler = std::move(handler)](std::shared_ptr<engine::ViewAsset> view) {
    engine::GameObject* copy = view ? engine::Instantiate(*view, nullptr) : nullptr;
    if (copy) Track(copy, key, bundle);
    if (handler) handler(copy);
  });
}

// Config bundles bypass the cache and its counts: each call opens the file, takes the one asset
// and unloads again. "shop_tbshop" is read from the bundle file "configs_shop_tbshop", where the
// asset has the unprefixed name.
std::optional<std::vector<std::uint8_t>> KoAssetManager::GetConfig(const std::string& filepath) {
  const auto path = KoAssetHelper::ContentFolder() / ("configs_" + filepath);
  std::string why;
  auto bundle = engine::AssetBundle::LoadFromFile(path, &why);
  if (!bundle) {
    engine::Log::Error("config bundle {}: {}", path.string(), why);
    return std::nullopt;
  }
  auto text = bundle->LoadAsset<engine::TextAsset>(filepath);
  bundle->Unload(true);
  if (!text) {
    engine::Log::Error("config bundle {} has no {}", path.string(), filepath);
    return std::nullopt;
  }
  return text->bytes();
}

const KoAssetOperation* KoAssetManager::Cached(const std::string& bundle) const {
  auto it = dict_cache.find(bundle);
  return it == dict_cache.end() ? nullptr : it->second.get();
}

void KoAssetManager::Clear() {
  dict_cache.clear();
  manifest.reset();
  manifestBundle_.reset();
  manifestRequest_.reset();
}

}  // namespace content
