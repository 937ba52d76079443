/*
 * Tests the manager against small bundles written as zip files into a temporary data folder. The
 * fixture fills bundleVersion by hand instead of running the start-up routine, so the tests begin
 * at key lookup. They then follow the reference counts of "ui" and its dependency "atlas_comm"
 * through blocking loads, frame-driven loads, destroyed copies and a damaged file.
 */
#include "client/content/ko_asset_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "client/content/ko_loader.h"
#include "client/content/ko_res_tracker.h"
#include "client/content/test_archives.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/memory_log_sink.h"
#include "engine/render/png_encoder.h"
#include "engine/resources/sprite_atlas.h"
#include "engine/resources/text_asset.h"
#include "engine/testing/temp_dir.h"
#include "engine/ui/image.h"
#include "engine/view/view_asset.h"

namespace content {
namespace {

namespace fs = std::filesystem;

class BundleManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // No built-in store at all: whatever loads comes from the bundles.
    fs::create_directories(dir_.path() / "empty");
    engine::Resources::SetRoot(dir_.path() / "empty");
    engine::Application::SetDataPath(dir_.path() / "data");
    // 4 by 4 pixels with 4 channels make the 64 bytes, all 255, so the atlas is plain opaque
    // white. The sprite "bg" later takes a 2 by 2 corner of it.
    const std::string png(
        reinterpret_cast<const char*>(engine::EncodePng(4, 4, 4, std::vector<std::uint8_t>(64, 255)).data()),
        engine::EncodePng(4, 4, 4, std::vector<std::uint8_t>(64, 255)).size());
    Bundle("ui", {"UI/panel"},
           {{"UI/panel.json", R"({"name": "panel", "components": [{"type": "Image", "sprite": "atlas/comm:bg"}]})"}});
    Bundle("atlas_comm", {"atlas/comm"},
           {{"atlas/comm.png", png}, {"atlas/comm.json", R"({"sprites": {"bg": [0, 0, 2, 2]}})"}});
    // The length is passed explicitly so the string is taken as two raw bytes, 7 and 8, which the
    // config test expects back.
    Bundle("configs_shop_tbshop", {"shop_tbshop"}, {{"shop_tbshop.bytes", std::string("\x07\x08", 2)}});
    // Names the one dependency the counting tests rely on: "ui" needs "atlas_comm", which needs
    // nothing.
    Bundle("Android", {"AssetBundleManifest"},
           {{"AssetBundleManifest.json", R"({"bundles": {"ui": ["atlas_comm"], "atlas_comm": []}})"}});
    auto& version = Manager()->bundleVersion;
    version.version = "1.0.1";
    version.assets["UI/panel"] = AssetInfo{"", "UI/panel", "ui"};
    version.assets["atlas/comm"] = AssetInfo{"", "atlas/comm", "atlas_comm"};
    log_ = std::make_shared<engine::MemoryLogSink>();
    engine::Log::AddSink(log_);
  }
  void TearDown() override {
    // The manager is a singleton that outlives the fixture; without this its cached bundles and
    // manifest would carry over into the next test.
    Manager()->Clear();
    engine::Log::RemoveSink(log_);
  }
  // Puts a "bundle.json" listing the asset names in front of the given files and zips them to the
  // place where the manager looks for bundles.
  void Bundle(const std::string& name, const std::vector<std::string>& assets,
              std::vector<std::pair<std::string, std::string>> files) {
    files.insert(files.begin(), {"bundle.json", nlohmann::json{{"assets", assets}}.dump()});
    dir_.Write("data/content/" + name, testing::ZipBytes(dir_.path() / "scratch", files));
  }
  static KoAssetManager* Manager() { return KoAssetManager::Instance(); }
  // Gives -1 for a bundle that was never requested, to tell it from one whose count has dropped to
  // 0.
  static int Count(const std::string& bundle) {
    const KoAssetOperation* op = Manager()->Cached(bundle);
    return op ? op->refCount : -1;
  }
  static bool Loaded(const std::string& bundle) {
    const KoAssetOperation* op = Manager()->Cached(bundle);
    return op && op->assetBundle;
  }

  engine::testing::TempDir dir_;
  std::shared_ptr<engine::MemoryLogSink> log_;
};

TEST_F(BundleManager, TheLoaderWithTheSwitchOffServesViewsSpritesAndTablesFromBundles) {
  KoLoader* loader = KoLoader::Instance();
  loader->isResources = false;
  EXPECT_NE(loader->Get<engine::ViewAsset>("UI/panel"), nullptr);
  EXPECT_NE(loader->GetSprite("bg", "comm"), nullptr);
  EXPECT_EQ(loader->GetSprite("bg", "missing"), nullptr);
  EXPECT_EQ(loader->GetConfig("shop_tbshop"), (std::vector<std::uint8_t>{7, 8}));
  // No bundle file exists for this table, so the result is nullopt rather than an empty table.
  EXPECT_EQ(loader->GetConfig("pet_tbpet"), std::nullopt);

  // The view's sprite reference resolved through the atlas bundle it depends on.
  engine::GameObject* copy = loader->Instantiate("UI/panel");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "panel");
  auto* image = copy->GetComponent<engine::Image>();
  ASSERT_NE(image, nullptr);
  EXPECT_NE(image->sprite(), nullptr);
  // The loader is shared too, so the switch goes back on for whatever runs next.
  loader->isResources = true;
}

TEST_F(BundleManager, LoadsCountReferencesAndTheTrackerReleasesTheBundleAndItsDependencies) {
  // The key is unknown, so the lookup ends before any bundle is touched and the cache stays empty.
  EXPECT_EQ(Manager()->Get<engine::ViewAsset>("UI/missing"), nullptr);
  EXPECT_TRUE(Manager()->dict_cache.empty());

  EXPECT_NE(Manager()->Get<engine::ViewAsset>("UI/panel"), nullptr);
  EXPECT_NE(Manager()->Get<engine::ViewAsset>("UI/panel"), nullptr);
  // Two loads of one view count twice on the bundle and, through the manifest, twice on its
  // dependency.
  EXPECT_EQ(Count("ui"), 2);
  EXPECT_EQ(Count("atlas_comm"), 2);
  EXPECT_TRUE(log_->Contains("------------ui--------------------"));

  engine::GameObject* copy = Manager()->InstantiateSync("UI/panel");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "panel");
  auto* tracker = copy->GetComponent<KoResTracker>();
  ASSERT_NE(tracker, nullptr);
  EXPECT_EQ(tracker->Key, "UI/panel");
  EXPECT_EQ(Count("ui"), 3);
  engine::GameObject::Destroy(copy);
  // The tracker's release is checked after a frame has run. The copy had raised "ui" from 2 to 3,
  // and its destruction takes back just that one.
  engine::Engine::RunFrame();
  EXPECT_EQ(Count("ui"), 2);
  EXPECT_EQ(Count("atlas_comm"), 2);

  // The last reference unloads; the next load brings the bundle back.
  Manager()->dict_cache.at("ui")->ReduceRef();
  EXPECT_TRUE(Loaded("ui"));
  EXPECT_EQ(Count("ui"), 1);
  // Going from 1 to 0 unloads the bundle but keeps its cache entry, so the load below reuses the
  // entry and counts from 0 to 1.
  Manager()->dict_cache.at("ui")->ReduceRef();
  EXPECT_FALSE(Loaded("ui"));
  EXPECT_NE(Manager()->Get<engine::ViewAsset>("UI/panel"), nullptr);
  EXPECT_TRUE(Loaded("ui"));
  EXPECT_EQ(Count("ui"), 1);
}

TEST_F(BundleManager, AsynchronousLoadsShareTheCacheWithSynchronousOnes) {
  engine::GameObject* made = nullptr;
  bool called = false;
  Manager()->Instantiate("UI/panel", [&](engine::GameObject* copy) {
    called = true;
    made = copy;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The load advances only when frames run, so the test drives them itself; the 10 second limit
  // turns a load that never finishes into a failure instead of a hang.
  while (!called && std::chrono::steady_clock::now() < deadline) {
    engine::Engine::RunFrame();
    std::this_thread::yield();
  }
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name(), "panel(Clone)");
  EXPECT_EQ(Count("ui"), 1);
  // Only the frame-driven path has run so far, so this line comes from PrintAllAssetsName. The
  // longer line of the blocking path would contain the same text.
  EXPECT_TRUE(log_->Contains("------ui------"));
  EXPECT_NE(Manager()->Get<engine::ViewAsset>("UI/panel"), nullptr);
  // The blocking load finds the entry made by the other path and adds to it.
  EXPECT_EQ(Count("ui"), 2);
  engine::GameObject::Destroy(made);
  engine::Engine::RunFrame();
  EXPECT_EQ(Count("ui"), 1);

  bool missing = false;
  Manager()->Load("UI/none", [&](std::shared_ptr<engine::ViewAsset> view) { missing = view == nullptr; });
  // No frame is run here: an unknown key must reach the handler within the call itself.
  EXPECT_TRUE(missing);
}

TEST_F(BundleManager, ABundleThatCannotBeLoadedGivesNone) {
  // Replaces the valid zip, while the manifest and the key still point at this file, so the
  // failure comes from opening the bundle and not from the lookup.
  dir_.Write("data/content/ui", "not a bundle");
  EXPECT_EQ(Manager()->Get<engine::ViewAsset>("UI/panel"), nullptr);
  EXPECT_TRUE(log_->Contains("filePath : "));
  EXPECT_FALSE(Loaded("ui"));
}

}  // namespace
}  // namespace content
