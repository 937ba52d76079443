#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/content/ko_asset_manager.h"
#include "client/content/resource_request_awaiter.h"
#include "client/foundation/mono_singleton.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"

namespace engine {
class GameObject;
class RectTransform;
class Sprite;
}  // namespace engine

namespace content {

// The one door to content: templates, sprites, textures, clips and table bytes. With
// `isResources` on (the default) everything comes from the built-in resource store by path;
// with it off from the asset bundles of the data folder (`KoAssetManager`), by the same keys.
// Main thread only.
class KoLoader : public foundation::MonoSingleton<KoLoader> {
 public:
  static constexpr const char* kTypeName = "KoLoader";

  bool isResources = true;

  // The resource `key` as T; none when it is missing or of another type.
  template <typename T>
  std::shared_ptr<T> Get(const std::string& key) {
    if (!isResources) return KoAssetManager::Instance()->Get<T>(Path(key));
    return engine::Resources::Load<T>(Path(key));
  }

  // The sprite `icon` of the atlas "atlas/" + `uri`; none when either is missing.
  std::shared_ptr<engine::Sprite> GetSprite(const std::string& icon, const std::string& uri);

  // The bytes of the table file "Configs/" + `filepath`; none when there is no such file.
  std::optional<std::vector<std::uint8_t>> GetConfig(const std::string& filepath);

  // A copy of the template `key` under `parent` (none: a scene root). `inWorldSpace` keeps
  // the copy's world position, otherwise its local placement. `trackHandle` has no effect.
  engine::GameObject* Instantiate(const std::string& key, engine::GameObject* parent = nullptr,
                                  bool inWorldSpace = false, bool trackHandle = false);

  // Loads `key` without blocking, then calls action(true) from the frame loop; the asset is
  // not handed out (a later Get finds it cached).
  template <typename T>
  void LoadAsync(const std::string& key, std::function<void(bool)> action) {
    auto request = engine::Resources::LoadAsync<T>(Path(key));
    request->OnCompleted([key, action = std::move(action)](engine::AsyncOperation& done) {
      if (!static_cast<engine::ResourceRequest<T>&>(done).asset()) {
        engine::Log::Warning("LoadAsync is null! -> key : {}", key);
      }
      if (action) action(true);
    });
  }

  template <typename T>
  static ResourceRequestAwaiter<T> LoadResourcesAsync(const std::string& path) {
    return ResourceRequestAwaiter<T>(engine::Resources::LoadAsync<T>(Path(path)));
  }

  static std::string Path(const std::string& path) { return path; }

  void UnloadUnusedAssets() {}

  // At the end of this frame, writes the drawn pixels inside `UIRect` as a PNG into
  // "screenshots/" in the data folder, then calls action(true); action(false) when there is
  // nothing to capture or the file cannot be written.
  void SaveScreenshot(const engine::RectTransform* UIRect, std::function<void(bool)> action);

  static std::filesystem::path ScreenshotFolder();

 protected:
  // The content components must be known before the first view that carries them is read.
  void Awake() override;
};

}  // namespace content
