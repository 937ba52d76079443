/*
 * Checks the content loader against a small resource tree in a temporary folder: one view, an
 * atlas with two sprites and a table file. SetUp points the resource store there and collects log
 * lines, so a test can check what was reported and what was not. Asynchronous loads and
 * screenshots answer while frames run, so those tests make a request, drive the frame loop and
 * then look at the result. The screenshot test also puts its own renderer in place of the window.
 */
#include "client/content/ko_loader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <coroutine>
#include <exception>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/memory_log_sink.h"
#include "engine/core/time.h"
#include "engine/render/graphics.h"
#include "engine/render/png_encoder.h"
#include "engine/render/renderer.h"
#include "engine/resources/sprite.h"
#include "engine/resources/sprite_atlas.h"
#include "engine/resources/text_asset.h"
#include "engine/routine/routine.h"
#include "engine/routine/routines.h"
#include "engine/testing/temp_dir.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_camera.h"
#include "engine/view/view_asset.h"

namespace content {
namespace {

// The placement test expects this position back, and the screenshot test needs a size above zero,
// so changing these numbers affects both.
constexpr const char* kPanelView =
    R"({"name": "panel", "rect": {"anchoredPosition": [10, 20, 0], "sizeDelta": [40, 30]}})";

class KoLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Time::SetFixedStep(0.02f);
    dir_.Write("UI/panel.json", kPanelView);
    // Four by four pixels of four channels take 4 * 4 * 4 = 64 bytes, all 255.
    dir_.Write("atlas/comm.png", engine::EncodePng(4, 4, 4, std::vector<std::uint8_t>(64, 255)));
    // Both rectangles stay inside the 4 by 4 image; the second ends at its edge, 2 + 2 = 4.
    dir_.Write("atlas/comm.json", R"({"sprites": {"12076": [0, 0, 2, 2], "12077": [2, 2, 2, 2]}})");
    dir_.Write("Configs/shop_tbshop.bytes", std::vector<std::uint8_t>{0x00});
    engine::Resources::SetRoot(dir_.path());
    log_ = std::make_shared<engine::MemoryLogSink>();
    engine::Log::AddSink(log_);
    loader_ = KoLoader::Instance();
  }
  // Sink and renderer are registered engine-wide and would outlast the test. The renderer is a
  // local of a test body, so its pointer must be cleared here even when an ASSERT leaves that body
  // early.
  void TearDown() override {
    engine::Log::RemoveSink(log_);
    engine::Graphics::SetRenderer(nullptr);
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::RunFrame();
  }
  // Asynchronous loads read on a worker, a real thread: frames run until `done`, allowing it
  // a few seconds of the machine's time without sleeping.
  static bool FramesUntil(const std::function<bool()>& done) {
    // A steady clock keeps a change of system time from shortening or stretching the wait. Ten
    // seconds is the limit, not a delay: the loop ends as soon as the condition holds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      engine::Engine::RunFrame();
      std::this_thread::yield();
    }
    // Asked once more, so a condition met by the last frame counts even if the deadline passed
    // meanwhile.
    return done();
  }

  engine::testing::TempDir dir_;
  std::shared_ptr<engine::MemoryLogSink> log_;
  KoLoader* loader_ = nullptr;
};

TEST_F(KoLoaderTest, GetServesByPathAndTypeAndGivesNoneForTheWrongType) {
  EXPECT_TRUE(loader_->isResources);
  EXPECT_NE(loader_->Get<engine::ViewAsset>("UI/panel"), nullptr);
  // The key was just loaded as a view; asking for it as an atlas must give none rather than the
  // same object under the wrong type.
  EXPECT_EQ(loader_->Get<engine::SpriteAtlas>("UI/panel"), nullptr);
  EXPECT_NE(loader_->Get<engine::SpriteAtlas>("atlas/comm"), nullptr);
  EXPECT_EQ(loader_->Get<engine::ViewAsset>("atlas/comm"), nullptr);
  EXPECT_EQ(loader_->Get<engine::ViewAsset>("UI/missing"), nullptr);
  EXPECT_EQ(KoLoader::Path("UI/panel"), "UI/panel");
}

TEST_F(KoLoaderTest, SpritesComeFromTheNamedAtlasAndMissingOnesGiveNoneQuietly) {
  auto sprite = loader_->GetSprite("12077", "comm");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->name(), "12077");
  EXPECT_EQ(loader_->GetSprite("12099", "comm"), nullptr);
  // Cleared so that the level check below covers the missing atlas alone. Lines may be logged for
  // it, but none as an error.
  log_->Clear();
  EXPECT_EQ(loader_->GetSprite("1001", "no_such_atlas"), nullptr);
  for (const auto& line : log_->Lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
}

TEST_F(KoLoaderTest, ConfigBytesComeFromConfigsAndAMissingFileGivesNone) {
  // A file holding one zero byte still gives a value, which sets it apart from the nullopt of a
  // missing file.
  EXPECT_EQ(loader_->GetConfig("shop_tbshop"), (std::vector<std::uint8_t>{0x00}));
  EXPECT_EQ(loader_->GetConfig("pet_tbpet"), std::nullopt);
}

TEST_F(KoLoaderTest, InstantiateKeepsLocalOrWorldPlacementUnderItsParent) {
  engine::GameObject* parent = engine::GameObject::Create("parent");
  // The parent stands away from the origin on purpose; at the origin, keeping the local or the
  // world placement would look the same.
  parent->transform().SetLocalPosition({100, 50, 0});

  engine::GameObject* local = loader_->Instantiate("UI/panel", parent, false);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->name(), "panel(Clone)");
  EXPECT_EQ(local->parent(), parent);
  EXPECT_EQ(local->transform().anchoredPosition3D(), (engine::Vector3{10, 20, 0}));

  engine::GameObject* root = loader_->Instantiate("UI/panel");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->parent(), nullptr);
  // A copy without a parent shows where the template stands in the world by itself, which is the
  // position the third copy must keep under its parent.
  const engine::Vector3 alone = root->transform().position();

  engine::GameObject* kept = loader_->Instantiate("UI/panel", parent, true);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->parent(), parent);
  const engine::Vector3 world = kept->transform().position();
  // Keeping the world position means converting through the parent's transform in floats, so a
  // small rounding difference is allowed.
  EXPECT_NEAR(world.x, alone.x, 1e-4f);
  EXPECT_NEAR(world.y, alone.y, 1e-4f);

  log_->Clear();
  EXPECT_EQ(loader_->Instantiate("UI/missing", parent), nullptr);
  // With the built-in store on, a missing template gives null without this message; the next test
  // expects it with the switch off.
  EXPECT_FALSE(log_->Contains("Instantiate is Null"));
}

TEST_F(KoLoaderTest, WithTheSwitchOffNothingIsServedAndInstantiateSaysSo) {
  // Lookups now go to the asset bundles, of which this test installs none, so keys that the
  // resource folder does hold come back empty.
  loader_->isResources = false;
  EXPECT_EQ(loader_->Get<engine::ViewAsset>("UI/panel"), nullptr);
  EXPECT_EQ(loader_->GetConfig("shop_tbshop"), std::nullopt);
  EXPECT_EQ(loader_->Instantiate("UI/panel"), nullptr);
  EXPECT_TRUE(log_->Contains("Instantiate is Null -> UI/panel"));
}

TEST_F(KoLoaderTest, LoadAsyncAnswersTrueOnALaterFrameAndLogsWhatWasMissing) {
  struct Case {
    std::string key;
    bool logged;
  };
  // The callback receives true in both cases, so its argument does not tell whether the asset
  // exists; the warning in the log does.
  for (const Case& c : {Case{"UI/panel", false}, Case{"UI/gone", true}}) {
    log_->Clear();
    int calls = 0;
    bool answer = false;
    loader_->LoadAsync<engine::ViewAsset>(c.key, [&](bool ok) {
      ++calls;
      answer = ok;
    });
    EXPECT_EQ(calls, 0) << c.key << ": answered inside the call";
    EXPECT_TRUE(FramesUntil([&] { return calls > 0; })) << c.key;
    // Extra frames give a wrongly repeated callback the chance to show up in the count.
    Frames(2);
    EXPECT_EQ(calls, 1) << c.key;
    EXPECT_TRUE(answer);
    EXPECT_EQ(log_->Contains("LoadAsync is null! -> key : " + c.key), c.logged) << c.key;
  }
}

// The smallest coroutine that awaits anything: it runs at once and keeps its frame until done.
struct Eager {
  struct promise_type {
    Eager get_return_object() { return {}; }
    // Not suspending at the start runs the body inside the call, up to its first unfinished
    // co_await.
    std::suspend_never initial_suspend() noexcept { return {}; }
    // Not suspending at the end lets the coroutine frame destroy itself, which is why Eager holds
    // no handle.
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
};

// Takes the asset as the value of co_await on a temporary. Both references point at locals of the
// test, which must stay alive until the coroutine has finished.
Eager AwaitNatively(std::shared_ptr<engine::TextAsset>& out, bool& finished) {
  out = co_await KoLoader::LoadResourcesAsync<engine::TextAsset>("Configs/shop_tbshop");
  finished = true;
}

// Here the asset is read through result() after the wait, so the request is kept in a named
// variable instead of a temporary.
engine::Routine AwaitInARoutine(std::shared_ptr<engine::ViewAsset>& out, bool& finished) {
  auto request = KoLoader::LoadResourcesAsync<engine::ViewAsset>("UI/panel");
  co_await request;
  out = request.result();
  finished = true;
}

TEST_F(KoLoaderTest, ResourceRequestsAreAwaitableFromAnyCoroutineAndFromRoutines) {
  std::shared_ptr<engine::TextAsset> text;
  std::shared_ptr<engine::ViewAsset> view;
  bool nativeDone = false, routineDone = false;
  AwaitNatively(text, nativeDone);
  engine::Routines::Start(AwaitInARoutine(view, routineDone));
  // The coroutine has already run up to its co_await, but no frame has run since, so the load
  // cannot have been delivered.
  EXPECT_FALSE(nativeDone);
  // The return value is not needed: the two asserts below show which coroutine did not finish.
  FramesUntil([&] { return nativeDone && routineDone; });
  ASSERT_TRUE(nativeDone);
  ASSERT_TRUE(routineDone);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->bytes(), (std::vector<std::uint8_t>{0x00}));
  EXPECT_NE(view, nullptr);

  // A missing file still completes the request, with a null result, so an awaiting coroutine is
  // not left hanging.
  auto missing = KoLoader::LoadResourcesAsync<engine::TextAsset>("Configs/none");
  EXPECT_TRUE(FramesUntil([&] { return missing.isDone(); }));
  EXPECT_EQ(missing.result(), nullptr);
}

// Stands in for the window: hands out a fixed image and remembers what was asked.
class CapturingRenderer : public engine::Renderer {
 public:
  void Render(const engine::DrawList&) override { ++frames; }
  // Records the rectangle and returns a fixed one-pixel image, so the test can compare the saved
  // file's size with the same encoding.
  std::vector<std::uint8_t> CapturePng(const engine::PixelRect& rect) override {
    asked = rect;
    return engine::EncodePng(1, 1, 3, {1, 2, 3});
  }
  const engine::FontMetrics& fontMetrics() const override { return engine::Graphics::fontMetrics(); }

  engine::PixelRect asked;
  int frames = 0;
};

TEST_F(KoLoaderTest, ScreenshotsOfARectangleLandInTheDataFolderAfterTheFrameIsDrawn) {
  // A data folder apart from the resource folder starts without screenshots, so the file counts
  // below are exact.
  engine::testing::TempDir data;
  ASSERT_TRUE(engine::Application::SetDataPath(data.path()));
  engine::GameObject* ui = engine::GameObject::Create("ui");
  ui->AddComponent<engine::Canvas>();
  engine::GameObject* panel = loader_->Instantiate("UI/panel", ui);
  ASSERT_NE(panel, nullptr);
  Frames(1);

  CapturingRenderer renderer;
  engine::Graphics::SetRenderer(&renderer);
  engine::Graphics::Install();
  std::vector<bool> answers;
  loader_->SaveScreenshot(&panel->transform(), [&](bool ok) { answers.push_back(ok); });
  // The capture waits for the end of the frame, so nothing may be answered inside the call.
  EXPECT_TRUE(answers.empty());
  Frames(1);
  ASSERT_EQ(answers, std::vector<bool>{true});
  EXPECT_EQ(renderer.frames, 1);

  const auto corners = panel->transform().GetWorldCorners();
  // Corner 0 is the bottom left and corner 2 the top right, so their difference gives the size.
  const engine::Vector3 bl = engine::UICamera::WorldToScreenPoint(corners[0]);
  const engine::Vector3 tr = engine::UICamera::WorldToScreenPoint(corners[2]);
  EXPECT_EQ(renderer.asked.x, static_cast<int>(bl.x));
  EXPECT_EQ(renderer.asked.y, static_cast<int>(bl.y));
  // The difference is cut to whole pixels after subtracting. Corners at 10.6 and 50.5 give 39,
  // while cutting each first would give 50 - 10 = 40.
  EXPECT_EQ(renderer.asked.width, static_cast<int>(tr.x - bl.x));
  EXPECT_EQ(renderer.asked.height, static_cast<int>(tr.y - bl.y));
  EXPECT_GT(renderer.asked.width, 0);

  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(KoLoader::ScreenshotFolder()))
    files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".png");
  // Equal sizes indicate that the renderer's bytes reached the file without being encoded again.
  EXPECT_EQ(std::filesystem::file_size(files[0]), engine::EncodePng(1, 1, 3, {1, 2, 3}).size());

  // Headless, the engine paints the frame itself; a rectangle of no size or none at all
  // gives false.
  engine::Graphics::SetRenderer(nullptr);
  loader_->SaveScreenshot(&panel->transform(), [&](bool ok) { answers.push_back(ok); });
  Frames(1);
  // A width of zero leaves nothing to capture although the height is still 30.
  panel->transform().SetSizeDelta({0, 30});
  loader_->SaveScreenshot(&panel->transform(), [&](bool ok) { answers.push_back(ok); });
  loader_->SaveScreenshot(nullptr, [&](bool ok) { answers.push_back(ok); });
  Frames(1);
  // In order: the capture through the test's renderer, the headless one, the rectangle of no
  // width, and the null rectangle.
  EXPECT_EQ(answers, (std::vector<bool>{true, true, false, false}));
  // Two files for two true answers: the failed requests left none, and the second screenshot did
  // not overwrite the first.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(KoLoader::ScreenshotFolder()),
                          std::filesystem::directory_iterator()),
            2);
}

}  // namespace
}  // namespace content
