/*
 * Serves content from one of two sources, picked on each call by isResources, and saves
 * screenshots. Sprites go through Get, which makes that choice itself, while table bytes and
 * template copies branch here because the asset manager has its own calls for them. A screenshot
 * runs in two stages: SaveScreenshot measures the rectangle at once, then a routine waits for the
 * end of the frame, captures the pixels and writes the file.
 */
#include "client/content/ko_loader.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>

#include <fmt/chrono.h>

#include "client/content/content_components.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/rect_transform.h"
#include "engine/render/screen_capture.h"
#include "engine/resources/sprite_atlas.h"
#include "engine/resources/text_asset.h"
#include "engine/routine/routine.h"
#include "engine/routine/routines.h"
#include "engine/ui/ui_camera.h"
#include "engine/view/instantiate.h"
#include "engine/view/view_asset.h"

namespace content {

namespace {

bool WritePng(const std::filesystem::path& folder, const std::vector<std::uint8_t>& png) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    engine::Log::Error("SaveScreenshot: cannot create {}: {}", folder.string(), error.message());
    return false;
  }
  const auto now = std::chrono::system_clock::now();
  // The remainder keeps only the part within the second, 0 to 999, to fill the three digits of the
  // name.
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::string stamp = fmt::format("screenshot_{:%Y%m%d_%H%M%S}_{:03d}",
                                        fmt::localtime(std::chrono::system_clock::to_time_t(now)), millis);
  std::filesystem::path path = folder / (stamp + ".png");
  // A taken name gets a counter from 2 on, so a second capture in the same millisecond ends in
  // "_2.png" and leaves the first file alone.
  for (int n = 2; std::filesystem::exists(path); ++n) path = folder / fmt::format("{}_{}.png", stamp, n);

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // A failed open or write leaves the stream in a failed state, so this one check covers all three
  // steps.
  if (!out.flush()) {
    engine::Log::Error("SaveScreenshot: cannot write {}", path.string());
    return false;
  }
  engine::Log::Info("SaveScreenshot -> {}", path.string());
  return true;
}

// Both parameters are taken by value because the routine goes on after SaveScreenshot has
// returned.
engine::Routine CaptureAtEndOfFrame(engine::PixelRect rect, std::function<void(bool)> action) {
  co_await engine::EndOfFrame{};
  bool saved = false;
  const std::vector<std::uint8_t> png = engine::ScreenCapture::CapturePng(rect);
  if (png.empty()) {
    engine::Log::Warning("SaveScreenshot: the capture gave no image");
  } else if (engine::Application::dataPath().empty()) {
    // An empty data path would turn the screenshot folder into a path relative to the working
    // directory.
    engine::Log::Warning("SaveScreenshot: there is no data folder");
  } else {
    saved = WritePng(KoLoader::ScreenshotFolder(), png);
  }
  if (action) action(saved);
}

}  // namespace

void KoLoader::Awake() { RegisterContentComponents(); }

std::shared_ptr<engine::Sprite> KoLoader::GetSprite(const std::string& icon, const std::string& uri) {
  std::shared_ptr<engine::SpriteAtlas> atlas = Get<engine::SpriteAtlas>("atlas/" + uri);
  return atlas ? atlas->GetSprite(icon) : nullptr;
}

std::optional<std::vector<std::uint8_t>> KoLoader::GetConfig(const std::string& filepath) {
  // The asset manager gets the bare path; only the resource store gets the "Configs/" prefix.
  if (!isResources) return KoAssetManager::Instance()->GetConfig(filepath);
  std::shared_ptr<engine::TextAsset> asset = Get<engine::TextAsset>("Configs/" + filepath);
  if (!asset) return std::nullopt;
  return asset->bytes();
}

engine::GameObject* KoLoader::Instantiate(const std::string& key, engine::GameObject* parent, bool inWorldSpace,
                                          bool /*trackHandle*/) {
  if (!isResources) {
    engine::GameObject* copy = KoAssetManager::Instance()->InstantiateSync(Path(key));
    if (!copy) {
      engine::Log::Warning("Instantiate is Null -> {}", key);
      return nullptr;
    }
    if (parent) copy->transform().SetParent(&parent->transform(), inWorldSpace);
    return copy;
  }
  std::shared_ptr<engine::ViewAsset> view = Get<engine::ViewAsset>(key);
  if (!view) return nullptr;
  // Without a parent there is no placement to keep, so the direct way serves that case too.
  if (!inWorldSpace || !parent) return engine::Instantiate(*view, parent);
  // Built as a root first, so that moving it under `parent` keeps where it stands.
  engine::GameObject* copy = engine::Instantiate(*view, nullptr);
  if (copy) copy->transform().SetParent(&parent->transform(), true);
  return copy;
}

void KoLoader::SaveScreenshot(const engine::RectTransform* UIRect, std::function<void(bool)> action) {
  if (!UIRect) {
    // Refusals in this method call back before it returns; the routine reports its result after
    // the end of the frame.
    if (action) action(false);
    return;
  }
  // The corners are read now: the rectangle's object may be destroyed before the frame ends.
  const auto corners = UIRect->GetWorldCorners();
  const engine::Vector3 bottomLeft = engine::UICamera::WorldToScreenPoint(corners[0]);
  const engine::Vector3 topRight = engine::UICamera::WorldToScreenPoint(corners[2]);
  engine::PixelRect rect;
  rect.x = static_cast<int>(bottomLeft.x);
  rect.y = static_cast<int>(bottomLeft.y);
  // The casts drop fractions: edges at 10.6 and 20.4 give x 10 and width 9, from 9.8. A side under
  // one pixel becomes 0 and is refused below.
  rect.width = static_cast<int>(topRight.x - bottomLeft.x);
  rect.height = static_cast<int>(topRight.y - bottomLeft.y);
  if (rect.width <= 0 || rect.height <= 0) {
    engine::Log::Warning("SaveScreenshot: empty rectangle");
    if (action) action(false);
    return;
  }
  engine::Routines::Start(CaptureAtEndOfFrame(rect, std::move(action)), this);
}

std::filesystem::path KoLoader::ScreenshotFolder() { return engine::Application::dataPath() / "screenshots"; }

}  // namespace content
