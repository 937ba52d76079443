/*
 * Exercises the resource store against real files in a temporary folder, from path lookup through
 * decoding to caching. SetUp writes a small set of images, descriptors, sound, table and view and
 * then points Resources at them; the tests load these synchronously or drive engine frames until
 * an asynchronous request completes. The audio header test needs no store and feeds hand-built WAV
 * and Ogg bytes straight to AudioClip.
 */
#include "engine/resources/resources.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/memory_log_sink.h"
#include "engine/core/time.h"
#include "engine/render/png_encoder.h"
#include "engine/resources/audio_clip.h"
#include "engine/resources/sprite.h"
#include "engine/resources/sprite_atlas.h"
#include "engine/resources/text_asset.h"
#include "engine/resources/texture.h"
#include "engine/testing/temp_dir.h"
#include "engine/view/view_asset.h"

namespace engine {
namespace {

// Every byte is 200, as the tests look at sizes and identity, not at pixels.
std::vector<std::uint8_t> Png(int w, int h) {
  return EncodePng(w, h, 4, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4), 200));
}

// A mono 16-bit PCM WAV of `frames` samples at 8000 Hz.
std::vector<std::uint8_t> Wav(int frames) {
  std::vector<std::uint8_t> b;
  auto put = [&b](std::string_view s) { b.insert(b.end(), s.begin(), s.end()); };
  // Appends the low n bytes of v, lowest first: le(8000, 4) gives 40 1F 00 00 in hex.
  auto le = [&b](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const std::uint32_t data = static_cast<std::uint32_t>(frames) * 2;
  // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk and 8 of the
  // data chunk's header make 36, plus the samples.
  put("RIFF"), le(36 + data, 4), put("WAVE");
  // The byte rate and block size must agree with the rest: 8000 samples a second at 2 bytes each
  // is 16000.
  put("fmt "), le(16, 4), le(1, 2), le(1, 2), le(8000, 4), le(16000, 4), le(2, 2), le(16, 2);
  put("data"), le(data, 4);
  b.resize(b.size() + data, 0);
  return b;
}

// Runs frames until the operation is done; the worker is a real thread, so this allows it a
// few seconds of the machine's time without ever sleeping.
bool RunFramesUntilDone(const AsyncOperation& op) {
  // The limit turns a request that never completes into a failed assertion instead of a hung test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!op.isDone() && std::chrono::steady_clock::now() < deadline) {
    Engine::RunFrame();
    std::this_thread::yield();
  }
  return op.isDone();
}

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::SetFixedStep(0.02f);
    dir_.Write("textures/single/bg.png", Png(64, 32));
    dir_.Write("atlas/pet.png", Png(128, 64));
    // Rectangles are x, y, width, height in pixels from the top left of the 128 x 64 image. The
    // borders of "1002" add up to 40 + 40 = 80, more than its width of 64, and "none" names no
    // sprite.
    dir_.Write("atlas/pet.json", R"({"sprites": {"1001": [0, 0, 64, 64], "1002": [64, 0, 64, 32]},
                                     "borders": {"1001": [10, 12, 14, 16], "1002": [40, 0, 40, 0], "none": [1, 1, 1, 1]}})");
    dir_.Write("atlas/broken.png", Png(16, 16));
    // The 32 x 32 rectangle does not fit the 16 x 16 image, which makes the whole atlas fail to
    // load.
    dir_.Write("atlas/broken.json", R"({"sprites": {"x": [0, 0, 32, 32]}})");
    dir_.Write("Audio/anniu_button.wav", Wav(4000));
    dir_.Write("Configs/pet_tbpet.bytes", std::string("\x01\x02\x03", 3));
    dir_.Write("UI/game_main.json", R"({"name": "game_main", "children": [{"name": "_bt_ok"}]})");
    Resources::SetRoot(dir_.path());
  }
  testing::TempDir dir_;
};

TEST_F(ResourcesTest, LoadsEachTypeByPathWithoutExtension) {
  auto texture = Resources::Load<Texture>("textures/single/bg");
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 64);
  EXPECT_EQ(texture->height(), 32);

  auto atlas = Resources::Load<SpriteAtlas>("atlas/pet");
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->spriteCount(), 2);
  auto sprite = atlas->GetSprite("1002");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->size(), (Vector2{64, 32}));
  // Pixels divided by the image size: 64 / 128, 0 / 64, 64 / 128, 32 / 64.
  EXPECT_EQ(sprite->uv(), (Rect{0.5f, 0, 0.5f, 0.5f}));
  EXPECT_EQ(Resources::LoadSprite("atlas/pet:1001")->name(), "1001");
  // Borders: left, top, right, bottom; one wider than its sprite and one of no sprite are left out.
  const SpriteBorder b = atlas->GetSprite("1001")->border();
  EXPECT_EQ((std::array{b.left, b.top, b.right, b.bottom}), (std::array{10.0f, 12.0f, 14.0f, 16.0f}));
  EXPECT_TRUE(sprite->border().empty());
  EXPECT_EQ(Resources::LoadSprite("atlas/pet:9999"), nullptr);

  auto clip = Resources::Load<AudioClip>("Audio/anniu_button");
  ASSERT_TRUE(clip);
  // 4000 samples at 8000 Hz.
  EXPECT_FLOAT_EQ(clip->length(), 0.5f);

  auto table = Resources::Load<TextAsset>("Configs/pet_tbpet");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->bytes().size(), 3u);

  auto view = Resources::Load<ViewAsset>("UI/game_main");
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->HasPath("_bt_ok"));
  // Cached by path.
  EXPECT_EQ(Resources::Load<Texture>("textures/single/bg"), texture);
}

TEST_F(ResourcesTest, WrongTypeMissingBrokenAndEscapingPathsGiveNone) {
  MemoryLogSink* sink = nullptr;
  auto owned = std::make_shared<MemoryLogSink>();
  sink = owned.get();
  // The sink must be in place before the loads below, since the test looks for the message one of
  // them logs.
  Log::AddSink(owned);
  // Only a .json exists at this path and a texture looks for .png, so a wrong type ends up as a
  // missing file.
  EXPECT_EQ(Resources::Load<Texture>("UI/game_main"), nullptr);
  EXPECT_EQ(Resources::Load<AudioClip>("textures/single/bg"), nullptr);
  EXPECT_EQ(Resources::Load<ViewAsset>("atlas/pet"), nullptr);  // a descriptor, not a view
  EXPECT_EQ(Resources::Load<Texture>("textures/single/none"), nullptr);
  EXPECT_EQ(Resources::Load<SpriteAtlas>("atlas/broken"), nullptr);
  EXPECT_TRUE(sink->Contains("atlas/broken"));
  // In turn: climbing out at once, absolute, climbing out midway (UI/.. is the root, the next ..
  // leaves it), an empty segment, and an empty path.
  for (const char* path : {"../outside", "/etc/passwd", "UI/../../x", "a//b", ""}) {
    EXPECT_EQ(Resources::Load<TextAsset>(path), nullptr) << path;
  }
  Log::RemoveSink(owned);
}

TEST_F(ResourcesTest, AsyncRequestCompletesOnALaterFrameOnTheMainThread) {
  auto request = Resources::LoadAsync<Texture>("textures/single/bg");
  int completions = 0;
  request->OnCompleted([&](AsyncOperation& op) {
    ++completions;
    EXPECT_TRUE(op.isDone());
  });
  // No frame has run since the request was made, so this holds even if the worker has already read
  // the file.
  EXPECT_FALSE(request->isDone());
  EXPECT_EQ(request->asset(), nullptr);
  // A worker reads the file; a real thread may take a few milliseconds.
  ASSERT_TRUE(RunFramesUntilDone(*request));
  EXPECT_EQ(completions, 1);
  ASSERT_TRUE(request->asset());
  // The same pointer shows that the asynchronous load filled the cache the synchronous one reads.
  EXPECT_EQ(request->asset(), Resources::Load<Texture>("textures/single/bg"));
  EXPECT_FLOAT_EQ(request->progress(), 1);

  // Already cached: still not inside the call, but on the next frame.
  auto again = Resources::LoadAsync<Texture>("textures/single/bg");
  EXPECT_FALSE(again->isDone());
  // A single frame must be enough here, so the waiting loop is not used; it would hide a later
  // completion.
  Engine::RunFrame();
  EXPECT_TRUE(again->isDone());
  // A missing one completes with none.
  auto missing = Resources::LoadAsync<AudioClip>("Audio/none");
  EXPECT_TRUE(RunFramesUntilDone(*missing));
  EXPECT_EQ(missing->asset(), nullptr);
  // Listeners added after completion run at once.
  bool late = false;
  missing->OnCompleted([&](AsyncOperation&) { late = true; });
  EXPECT_TRUE(late);
}

TEST(AudioClipTest, HeadersOfWavAndOggGiveTheLength) {
  EXPECT_FLOAT_EQ(AudioClip::FromBytes("w", Wav(8000))->length(), 1.0f);
  auto truncated = Wav(8000);
  // Half of the 16000 data bytes go while the header still claims them all. The length follows the
  // bytes present: 8000 / 2 = 4000 samples, or 0.5 s.
  truncated.resize(truncated.size() - 8000);
  EXPECT_FLOAT_EQ(AudioClip::FromBytes("t", truncated)->length(), 0.5f);
  EXPECT_EQ(AudioClip::FromBytes("junk", {1, 2, 3}), nullptr);
  EXPECT_EQ(AudioClip::FromBytes("empty", {}), nullptr);

  // First page with the identification header, then a last page at granule 22050.
  std::vector<std::uint8_t> ogg = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 1, 30};
  // Two channels, then the rate in little-endian order: 0x22, 0x56 is 0x5622 = 22050.
  std::vector<std::uint8_t> ident = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 2, 0x22, 0x56, 0, 0};
  ogg.insert(ogg.end(), ident.begin(), ident.end());
  // Pads the 16 bytes to the 30 announced by the last byte of the page header, so that the next
  // page starts where a reader expects it.
  ogg.resize(ogg.size() + 14, 0);
  // The granule position holds the total sample count, so 22050 at 22050 Hz lasts one second. The
  // checksums of both pages are zero, so the test passes only while FromBytes does not verify
  // them.
  std::vector<std::uint8_t> last = {'O', 'g', 'g', 'S', 0, 4, 0x22, 0x56, 0, 0, 0, 0, 0, 0,
                                    0,   0,   0,   0,   0, 0, 0,    0,    0, 0, 0, 0, 0};
  ogg.insert(ogg.end(), last.begin(), last.end());
  auto clip = AudioClip::FromBytes("o", ogg);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 22050);
  EXPECT_FLOAT_EQ(clip->length(), 1.0f);
}

}  // namespace
}  // namespace engine
