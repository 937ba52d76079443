/*
 * Turns a resource kind and a path into an asset in two separate steps. ReadResourceFiles picks
 * the files through the caller's reader and returns raw bytes, so it can run on a worker;
 * DecodeResource later takes those bytes and builds the typed object. Both switch on the kind, so
 * a new kind needs a case in each switch.
 */
#include "engine/resources/resource_files.h"

#include "engine/resources/audio_clip.h"
#include "engine/resources/sprite_atlas.h"
#include "engine/resources/text_asset.h"
#include "engine/resources/texture.h"
#include "engine/view/view_asset.h"

namespace engine {
namespace {

std::vector<const char*> Extensions(ResourceKind kind) {
  switch (kind) {
    case ResourceKind::Texture:
    case ResourceKind::Sprite:
    case ResourceKind::SpriteAtlas:
      return {".png"};
    case ResourceKind::TextAsset:
      // The order decides which file wins: "a.bytes" hides "a.txt". The empty extension comes last
      // and tries the path as it stands, so "notes.csv" can be loaded by its full name.
      return {".bytes", ".txt", ".json", ""};
    case ResourceKind::AudioClip:
      return {".wav", ".ogg"};
    case ResourceKind::View:
      return {".json"};
  }
  return {};
}

}  // namespace

std::optional<ResourceFiles> ReadResourceFiles(ResourceKind kind, const std::string& path,
                                               const ResourceFileReader& read) {
  for (const char* ext : Extensions(kind)) {
    auto bytes = read(path + ext);
    if (!bytes) continue;
    ResourceFiles found{ext, std::move(*bytes), {}};
    if (kind == ResourceKind::SpriteAtlas) {
      auto descriptor = read(path + ".json");
      // An image without its descriptor is no atlas, so the whole read fails rather than returning
      // half of the pair.
      if (!descriptor) return std::nullopt;
      found.extra = std::move(*descriptor);
    }
    return found;
  }
  return std::nullopt;
}

std::shared_ptr<void> DecodeResource(ResourceKind kind, const std::string& path, ResourceFiles found) {
  switch (kind) {
    case ResourceKind::Texture:
      return Texture::FromPng(path, std::move(found.bytes));
    case ResourceKind::Sprite:
      return Sprite::Whole(Texture::FromPng(path, std::move(found.bytes)));
    case ResourceKind::SpriteAtlas: {
      auto texture = Texture::FromPng(path, std::move(found.bytes));
      if (!texture) return nullptr;
      // A view into found.extra, not a copy; it stays valid because found lives until this
      // function returns.
      std::string_view json(reinterpret_cast<const char*>(found.extra.data()), found.extra.size());
      return SpriteAtlas::Create(path, std::move(texture), json);
    }
    case ResourceKind::TextAsset:
      return std::make_shared<TextAsset>(path, std::move(found.bytes));
    case ResourceKind::AudioClip:
      return AudioClip::FromBytes(path, std::move(found.bytes));
    case ResourceKind::View:
      return ViewAsset::Parse(path,
                              std::string_view(reinterpret_cast<const char*>(found.bytes.data()), found.bytes.size()));
  }
  return nullptr;
}

}  // namespace engine
