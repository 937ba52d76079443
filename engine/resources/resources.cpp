/*
 * Serves assets by kind and path: from loaded bundles first, then from the cache, then from files
 * under the root. A synchronous load does all of this inside the call. An asynchronous one queues
 * a Pending entry and leaves just the file read to a worker; PollPending, hooked into the input
 * phase of the frame, then decodes, caches, delivers and completes it. The store has no lock, so
 * everything except the file read belongs on the main thread.
 */
#include "engine/resources/resources.h"

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/reset_registry.h"
#include "engine/resources/asset_bundle.h"
#include "engine/resources/resource_files.h"
#include "engine/resources/sprite_atlas.h"

namespace engine {
namespace {

// One queued request. `read` is valid only when a worker was started; an entry with neither `read`
// nor `ready`, such as a refused path, is delivered as null on the next poll.
struct Pending {
  ResourceKind kind;
  std::string path;
  std::shared_ptr<AsyncOperation> operation;
  std::function<void(std::shared_ptr<void>)> deliver;
  std::future<std::optional<ResourceFiles>> read;
  std::shared_ptr<void> ready;  // a cached asset, delivered on the next frame
};

struct Store {
  std::filesystem::path root = "Resources";
  std::map<std::pair<ResourceKind, std::string>, std::shared_ptr<void>, std::less<>> cache;
  std::vector<Pending> pending;
  Engine::HookId hook = 0;
};

Store& S() {
  static Store s;
  return s;
}

std::optional<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Runs on any thread: touches only the file system.
std::optional<ResourceFiles> ReadFromFolder(std::filesystem::path root, ResourceKind kind, std::string path) {
  return ReadResourceFiles(kind, path, [&root](const std::string& file) { return ReadFile(root / file); });
}

void PollPending() {
  auto& s = S();
  // Completion handlers may start new requests; those wait for the next frame.
  auto pending = std::move(s.pending);
  s.pending.clear();
  std::vector<Pending> still;
  for (auto& p : pending) {
    std::shared_ptr<void> asset = p.ready;
    if (p.read.valid()) {
      // A zero wait only asks for the state, so a slow disk delays this request and not the frame.
      if (p.read.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        still.push_back(std::move(p));
        continue;
      }
      auto found = p.read.get();
      const auto key = std::make_pair(p.kind, p.path);
      // Checked again because the cache may have changed since the request began. Two requests for
      // one path both read the file, but the second takes the first one's asset, so callers share
      // one object.
      if (auto it = s.cache.find(key); it != s.cache.end()) {
        asset = it->second;  // a synchronous load got there first
      } else if (found) {
        asset = DecodeResource(p.kind, p.path, std::move(*found));
        if (asset) s.cache[key] = asset;
      }
    }
    // The asset goes in before Complete, because the listeners called there read it from the
    // request.
    p.deliver(asset);
    p.operation->Complete();
  }
  // Requests started by handlers are already in the list, so the unfinished ones are appended
  // rather than assigned over them.
  for (auto& p : still) s.pending.push_back(std::move(p));
}

}  // namespace

void Resources::SetRoot(std::filesystem::path root) {
  S().root = std::move(root);
  // Cache keys hold no root, so without this an old root's asset would be served under the same
  // path.
  S().cache.clear();
}

const std::filesystem::path& Resources::root() { return S().root; }

bool Resources::IsSafePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  // The bound includes path.size() so that a trailing slash is caught: for "a/" the second pass
  // starts at 2 and finds an empty part, which is refused.
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part == ".." || part == "." || part.empty()) return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

std::shared_ptr<void> Resources::LoadKind(ResourceKind kind, std::string_view path) {
  auto& s = S();
  if (!IsSafePath(path)) {
    Log::Warning("resource path refused: {}", path);
    return nullptr;
  }
  // A loaded asset bundle that holds the path serves it, so what a bundled view refers to
  // comes from the bundles it depends on.
  if (auto bundled = AssetBundle::FindInLoaded(kind, path)) return bundled;
  const auto key = std::make_pair(kind, std::string(path));
  if (auto it = s.cache.find(key); it != s.cache.end()) return it->second;
  auto found = ReadFromFolder(s.root, kind, key.second);
  if (!found) return nullptr;
  auto asset = DecodeResource(kind, key.second, std::move(*found));
  // Failures are not cached, so a file added later is found by the next load.
  if (asset) s.cache[key] = asset;
  return asset;
}

void Resources::StartAsync(ResourceKind kind, std::string_view path, std::shared_ptr<AsyncOperation> operation,
                           std::function<void(std::shared_ptr<void>)> deliver) {
  auto& s = S();
  Pending p{kind, std::string(path), std::move(operation), std::move(deliver), {}, nullptr};
  if (!IsSafePath(path)) {
    Log::Warning("resource path refused: {}", path);
  } else if (auto bundled = AssetBundle::FindInLoaded(kind, path)) {
    p.ready = std::move(bundled);
  } else if (auto it = s.cache.find(std::make_pair(kind, p.path)); it != s.cache.end()) {
    p.ready = it->second;
  } else {
    // The root and path are copied for the worker, so a later SetRoot cannot change them under its
    // feet.
    p.read = std::async(std::launch::async, ReadFromFolder, s.root, kind, p.path);
  }
  s.pending.push_back(std::move(p));
  // The hook is added on first use and again whenever the engine no longer has it; repeated
  // requests share one.
  if (!Engine::HasHook(s.hook)) s.hook = Engine::AddHook(FramePhase::Input, PollPending);
}

std::shared_ptr<Sprite> Resources::LoadSprite(std::string_view reference) {
  // Split at the last colon: "atlas/pet:1001" gives the atlas "atlas/pet" and the sprite "1001".
  const auto colon = reference.rfind(':');
  if (colon == std::string_view::npos) return Load<Sprite>(reference);
  auto atlas = Load<SpriteAtlas>(reference.substr(0, colon));
  return atlas ? atlas->GetSprite(reference.substr(colon + 1)) : nullptr;
}

void Resources::UnloadUnusedAssets() {
  // A count of 1 is the cache's own reference. An asset waiting in a Pending entry's `ready` has a
  // second one and stays.
  std::erase_if(S().cache, [](auto& entry) { return entry.second.use_count() == 1; });
}

void Resources::ClearCache() { S().cache.clear(); }

namespace {
const ResetOnShutdown resetCache{"engine.Resources", &Resources::ClearCache};
}  // namespace

}  // namespace engine
