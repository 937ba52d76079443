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
#include "engine/resources/audio_clip.h"
#include "engine/resources/sprite_atlas.h"
#include "engine/resources/text_asset.h"
#include "engine/resources/texture.h"
#include "engine/view/view_asset.h"

namespace engine {
namespace {

// What the worker read for one request: the main file and, for atlases, the descriptor.
struct Found {
  std::string extension;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> extra;
};

struct Pending {
  ResourceKind kind;
  std::string path;
  std::shared_ptr<AsyncOperation> operation;
  std::function<void(std::shared_ptr<void>)> deliver;
  std::future<std::optional<Found>> read;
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

std::vector<const char*> Extensions(ResourceKind kind) {
  switch (kind) {
    case ResourceKind::Texture:
    case ResourceKind::Sprite:
    case ResourceKind::SpriteAtlas:
      return {".png"};
    case ResourceKind::TextAsset:
      return {".bytes", ".txt", ".json", ""};
    case ResourceKind::AudioClip:
      return {".wav", ".ogg"};
    case ResourceKind::View:
      return {".json"};
  }
  return {};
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
std::optional<Found> ReadFiles(std::filesystem::path root, ResourceKind kind, std::string path) {
  for (const char* ext : Extensions(kind)) {
    auto bytes = ReadFile(root / (path + ext));
    if (!bytes) continue;
    Found found{ext, std::move(*bytes), {}};
    if (kind == ResourceKind::SpriteAtlas) {
      auto descriptor = ReadFile(root / (path + ".json"));
      if (!descriptor) return std::nullopt;
      found.extra = std::move(*descriptor);
    }
    return found;
  }
  return std::nullopt;
}

std::shared_ptr<void> Decode(ResourceKind kind, const std::string& path, Found found) {
  switch (kind) {
    case ResourceKind::Texture:
      return Texture::FromPng(path, std::move(found.bytes));
    case ResourceKind::Sprite:
      return Sprite::Whole(Texture::FromPng(path, std::move(found.bytes)));
    case ResourceKind::SpriteAtlas: {
      auto texture = Texture::FromPng(path, std::move(found.bytes));
      if (!texture) return nullptr;
      std::string_view json(reinterpret_cast<const char*>(found.extra.data()), found.extra.size());
      return SpriteAtlas::Create(path, std::move(texture), json);
    }
    case ResourceKind::TextAsset:
      return std::make_shared<TextAsset>(path, std::move(found.bytes));
    case ResourceKind::AudioClip:
      return AudioClip::FromBytes(path, std::move(found.bytes));
    case ResourceKind::View:
      return ViewAsset::Parse(path, std::string_view(reinterpret_cast<const char*>(found.bytes.data()), found.bytes.size()));
  }
  return nullptr;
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
      if (p.read.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        still.push_back(std::move(p));
        continue;
      }
      auto found = p.read.get();
      const auto key = std::make_pair(p.kind, p.path);
      if (auto it = s.cache.find(key); it != s.cache.end()) {
        asset = it->second;  // a synchronous load got there first
      } else if (found) {
        asset = Decode(p.kind, p.path, std::move(*found));
        if (asset) s.cache[key] = asset;
      }
    }
    p.deliver(asset);
    p.operation->Complete();
  }
  for (auto& p : still) s.pending.push_back(std::move(p));
}

}  // namespace

void Resources::SetRoot(std::filesystem::path root) {
  S().root = std::move(root);
  S().cache.clear();
}

const std::filesystem::path& Resources::root() { return S().root; }

bool Resources::IsSafePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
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
  const auto key = std::make_pair(kind, std::string(path));
  if (auto it = s.cache.find(key); it != s.cache.end()) return it->second;
  auto found = ReadFiles(s.root, kind, key.second);
  if (!found) return nullptr;
  auto asset = Decode(kind, key.second, std::move(*found));
  if (asset) s.cache[key] = asset;
  return asset;
}

void Resources::StartAsync(ResourceKind kind, std::string_view path, std::shared_ptr<AsyncOperation> operation,
                           std::function<void(std::shared_ptr<void>)> deliver) {
  auto& s = S();
  Pending p{kind, std::string(path), std::move(operation), std::move(deliver), {}, nullptr};
  if (!IsSafePath(path)) {
    Log::Warning("resource path refused: {}", path);
  } else if (auto it = s.cache.find(std::make_pair(kind, p.path)); it != s.cache.end()) {
    p.ready = it->second;
  } else {
    p.read = std::async(std::launch::async, ReadFiles, s.root, kind, p.path);
  }
  s.pending.push_back(std::move(p));
  if (!Engine::HasHook(s.hook)) s.hook = Engine::AddHook(FramePhase::Input, PollPending);
}

std::shared_ptr<Sprite> Resources::LoadSprite(std::string_view reference) {
  const auto colon = reference.rfind(':');
  if (colon == std::string_view::npos) return Load<Sprite>(reference);
  auto atlas = Load<SpriteAtlas>(reference.substr(0, colon));
  return atlas ? atlas->GetSprite(reference.substr(colon + 1)) : nullptr;
}

void Resources::UnloadUnusedAssets() {
  std::erase_if(S().cache, [](auto& entry) { return entry.second.use_count() == 1; });
}

void Resources::ClearCache() { S().cache.clear(); }

namespace {
const ResetOnShutdown resetCache{"engine.Resources", &Resources::ClearCache};
}  // namespace

}  // namespace engine
