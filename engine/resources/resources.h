#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/resources/async_operation.h"

namespace engine {

class AudioClip;
class Sprite;
class SpriteAtlas;
class TextAsset;
class Texture;
class ViewAsset;

enum class ResourceKind { Texture, Sprite, SpriteAtlas, TextAsset, AudioClip, View };

template <typename T>
struct ResourceKindOf;
template <>
struct ResourceKindOf<Texture> {
  static constexpr ResourceKind kKind = ResourceKind::Texture;
};
template <>
struct ResourceKindOf<Sprite> {
  static constexpr ResourceKind kKind = ResourceKind::Sprite;
};
template <>
struct ResourceKindOf<SpriteAtlas> {
  static constexpr ResourceKind kKind = ResourceKind::SpriteAtlas;
};
template <>
struct ResourceKindOf<TextAsset> {
  static constexpr ResourceKind kKind = ResourceKind::TextAsset;
};
template <>
struct ResourceKindOf<AudioClip> {
  static constexpr ResourceKind kKind = ResourceKind::AudioClip;
};
template <>
struct ResourceKindOf<ViewAsset> {
  static constexpr ResourceKind kKind = ResourceKind::View;
};

// A load that finishes on a later frame; `asset` is null until then, and after when the
// resource is missing or of another type.
template <typename T>
class ResourceRequest : public AsyncOperation {
 public:
  const std::shared_ptr<T>& asset() const { return asset_; }

 private:
  friend class Resources;
  std::shared_ptr<T> asset_;
};

// The built-in store: the build's Resources folder, addressed by path without extension
// ("UI/game_main", "atlas/pet", "Audio/anniu_button"). Per type, the files it looks for:
//   Texture     PATH.png                    Sprite   PATH.png (the whole image)
//   SpriteAtlas PATH.png + PATH.json        TextAsset PATH.bytes, PATH.txt, PATH.json, PATH
//   AudioClip   PATH.wav, PATH.ogg          View     PATH.json
// A missing file, a file of another type or a broken one gives null, never a throw.
// Loaded assets are cached by path. Main thread only.
class Resources {
 public:
  static void SetRoot(std::filesystem::path root);
  static const std::filesystem::path& root();

  template <typename T>
  static std::shared_ptr<T> Load(std::string_view path) {
    return std::static_pointer_cast<T>(LoadKind(ResourceKindOf<T>::kKind, path));
  }

  // Reads the file off the main thread; the request completes in a later frame.
  template <typename T>
  static std::shared_ptr<ResourceRequest<T>> LoadAsync(std::string_view path) {
    auto request = std::make_shared<ResourceRequest<T>>();
    StartAsync(ResourceKindOf<T>::kKind, path, request,
               [request](std::shared_ptr<void> asset) { request->asset_ = std::static_pointer_cast<T>(asset); });
    return request;
  }

  // "atlas/pet:1001" (a sprite of an atlas) or "textures/single/bg" (a whole image).
  static std::shared_ptr<Sprite> LoadSprite(std::string_view reference);

  // Drops cached assets nobody else holds.
  static void UnloadUnusedAssets();
  static void ClearCache();

  // A store path is relative and never climbs out of the root.
  static bool IsSafePath(std::string_view path);

 private:
  static std::shared_ptr<void> LoadKind(ResourceKind kind, std::string_view path);
  static void StartAsync(ResourceKind kind, std::string_view path, std::shared_ptr<AsyncOperation> operation,
                         std::function<void(std::shared_ptr<void>)> deliver);
  friend class ResourceLoads;
};

}  // namespace engine
