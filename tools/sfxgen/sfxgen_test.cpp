/*
 * These tests check the WAV encoder byte by byte, the file writer on a good and a blocked path,
 * and every clip for loudness, length and clean edges. Clips are rendered for real and also loaded
 * through the engine's own reader, so encoder and engine have to agree. The limits are loose
 * bounds on the sound, not stored samples, so a recipe can be retuned without touching them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/resources/audio_clip.h"
#include "tools/sfxgen/clip_book.h"
#include "tools/sfxgen/wav_writer.h"

namespace sfxgen {
namespace {

// WAV numbers are little-endian: 22050 is stored as 22 56 00 00 in hex. The top byte is made
// unsigned before the shift so that a set high bit cannot land in the sign of an int.
std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t Read16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Works on the half-open range [from, to) and gives 0 for an empty one instead of dividing by
// zero.
double Rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

TEST(WavWriterTest, HeaderDescribesMono16BitPcm) {
  const std::vector<std::int16_t> samples{0, 1, -1, 32767, -32768};
  const auto bytes = EncodeWav(samples, 22050);
  // Five samples of two bytes follow a 44-byte header. The size field at offset 4 leaves out the
  // first 8 bytes, hence 36 + 10 below.
  ASSERT_EQ(bytes.size(), 44u + 10u);
  EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
  const struct {
    std::size_t offset;
    std::uint32_t value;
    bool wide;
  } kFields[] = {{4, 36 + 10, true}, {16, 16, true}, {20, 1, false},  {22, 1, false}, {24, 22050, true},
                 {28, 44100, true},  {32, 2, false}, {34, 16, false}, {40, 10, true}};
  for (const auto& f : kFields) {
    EXPECT_EQ(f.wide ? Read32(bytes, f.offset) : Read16(bytes, f.offset), f.value) << "offset " << f.offset;
  }
  // Samples 3 and 4 start 6 and 8 bytes into the data. They are the two extremes of the range,
  // where a wrong sign or byte order would show.
  EXPECT_EQ(static_cast<std::int16_t>(Read16(bytes, 44 + 6)), 32767);
  EXPECT_EQ(static_cast<std::int16_t>(Read16(bytes, 44 + 8)), -32768);
}

TEST(WavWriterTest, UnwritableFolderIsReportedAndLeavesNothing) {
  // The process id keeps test runs at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("sfx_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::path blocker = dir / "file";
  { std::ofstream(blocker) << "x"; }
  std::string error;
  // A regular file stands where a parent folder is needed, so the folder cannot be created,
  // whatever rights the user has.
  EXPECT_FALSE(WriteFile(blocker / "Audio" / "a.wav", EncodeWav({1, 2}, 22050), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(WriteFile(dir / "Audio" / "a.wav", EncodeWav({1, 2}, 22050), &error)) << error;
  EXPECT_EQ(std::filesystem::file_size(dir / "Audio" / "a.wav"), 48u);
  EXPECT_FALSE(std::filesystem::exists(dir / "Audio" / "a.wav.tmp"));
  std::filesystem::remove_all(dir);
}

TEST(ClipBookTest, EveryClipTheGamePlaysExistsAndSoundsRight) {
  const std::set<std::string> kNames{"denglu_BGM", "zhunbei_BGM", "zhandou_BGM",    "anniu_button", "dianji_pet",
                                     "goumai_pet", "feed_pet",    "shuaxin",        "dongjie",      "shengji_pet",
                                     "gongji_pet", "zhandou_win", "zhandou_defeat", "jiedong",      "freeze",
                                     "attack",     "away"};
  std::set<std::string> listed;
  for (const ClipInfo& clip : Clips()) {
    SCOPED_TRACE(clip.name);
    listed.insert(clip.name);
    const auto s = RenderClip(clip.name);
    ASSERT_FALSE(s.empty());
    const double seconds = static_cast<double>(s.size()) / kSampleRate;
    // The engine reads the same length from the file's header.
    const auto loaded = engine::AudioClip::FromBytes(clip.name, EncodeWav(s, kSampleRate));
    ASSERT_NE(loaded, nullptr);
    // The tolerance is about two samples, as one lasts 1 / 22050 s, or 0.000045 s.
    EXPECT_NEAR(loaded->length(), seconds, 1e-4);
    const bool music = clip.name.ends_with("_BGM");
    EXPECT_EQ(clip.loop, music);
    // Audible: a clip that is silence would pass every name check.
    EXPECT_GT(Rms(s, 0, s.size()), 800);
    if (music) {
      EXPECT_GE(seconds, 4.0);
      EXPECT_LE(seconds, 20.0);
      // Seamless: the step across the join is no bigger than the steps inside the clip.
      int largestStep = 0;
      for (std::size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
      // A jump from the last sample back to the first is heard as a click only if it stands out
      // from the steps within the music, so the clip supplies its own limit.
      EXPECT_LE(std::abs(s.front() - s.back()), largestStep);
    } else {
      EXPECT_LE(seconds, 2.5);
      // Starts and ends in silence, so playing it never clicks.
      EXPECT_LT(std::abs(s.front()), 200);
      // The last fiftieth is the stretch checked for silence: for the 0.16 s button click that is
      // 70 of 3528 samples.
      EXPECT_LT(Rms(s, s.size() - s.size() / 50, s.size()), 150);
    }
  }
  // Comparing whole sets catches a missing clip as well as one added without updating this list.
  EXPECT_EQ(listed, kNames);
  EXPECT_TRUE(RenderClip("no_such_clip").empty());
}

// Each clip is rendered twice in one process, so state carried over from one render to the next
// would show.
TEST(ClipBookTest, TheSameBytesOnEveryRun) {
  for (const char* name : {"zhandou_BGM", "shuaxin", "gongji_pet"}) {
    EXPECT_EQ(EncodeWav(RenderClip(name), kSampleRate), EncodeWav(RenderClip(name), kSampleRate)) << name;
  }
}

}  // namespace
}  // namespace sfxgen
