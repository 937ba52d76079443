/*
 * Builds small WAV files in memory and checks what FromWav makes of them. Wav describes a file by
 * its fields, whose defaults give half a second of mono sound (4000 frames at 8000 a second), and
 * Bytes() lays it out. The tests change a few fields or damage the finished bytes.
 */
#include "engine/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Lowest byte first, the order the clip's reader expects.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

struct Wav {
  std::uint16_t format = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 8000;
  std::uint16_t bits = 16;
  std::uint32_t frames = 4000;
  std::uint32_t claimedData = 0;  // 0: the true size
  bool extraChunkFirst = false;   // an odd-sized chunk before "fmt "

  std::vector<std::uint8_t> Bytes() const {
    // Bytes in one frame: 2 channels of 16 bits make 4.
    const std::uint16_t block = static_cast<std::uint16_t>(channels * bits / 8);
    std::vector<std::uint8_t> out;
    PutTag(out, "RIFF");
    // The RIFF size can stay 0, since FromWav reads past it without using the value.
    Put32(out, 0);
    PutTag(out, "WAVE");
    if (extraChunkFirst) {
      PutTag(out, "LIST");
      // The size leaves out the pad byte: it says 3 while 4 bytes follow. A reader that forgot the
      // padding would look for "fmt " one byte early.
      Put32(out, 3);
      for (std::uint8_t b : {1, 2, 3, 0}) out.push_back(b);  // padded to even
    }
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, format);
    Put16(out, channels);
    Put32(out, rate);
    Put32(out, rate * block);
    Put16(out, block);
    Put16(out, bits);
    PutTag(out, "data");
    // Only the header changes with claimedData; the samples written below stay at the true size.
    Put32(out, claimedData ? claimedData : frames * block);
    out.resize(out.size() + frames * block, 0);
    return out;
  }
};

TEST(AudioClipTest, LengthComesFromTheDataChunk) {
  struct Case {
    const char* what;
    Wav wav;
    float length;
  };
  // Each length is frames over rate. The "cut short" row claims 1000000 bytes, 62.5 s at 16000
  // bytes a second, but holds 800 frames, so 0.1 s is right.
  const Case cases[] = {
      {"mono 16-bit", {}, 0.5f},
      {"stereo 16-bit", {.channels = 2, .rate = 44100, .frames = 44100}, 1.0f},
      {"float 32-bit", {.format = 3, .rate = 22050, .bits = 32, .frames = 11025}, 0.5f},
      {"chunk before fmt", {.extraChunkFirst = true}, 0.5f},
      {"cut short", {.frames = 800, .claimedData = 1000000}, 0.1f},
      {"empty data", {.frames = 0}, 0.0f},
  };
  for (const auto& c : cases) {
    auto clip = AudioClip::FromWav("anniu_button", c.wav.Bytes());
    ASSERT_TRUE(clip) << c.what;
    EXPECT_NEAR(clip->length(), c.length, 1e-6f) << c.what;
    EXPECT_EQ(clip->name(), "anniu_button");
    EXPECT_EQ(clip->channels(), c.wav.channels);
    EXPECT_EQ(clip->frequency(), static_cast<int>(c.wav.rate));
    // The clip keeps the whole file, not just the samples.
    EXPECT_EQ(clip->data().size(), c.wav.Bytes().size());
  }
}

TEST(AudioClipTest, BytesThatAreNotAWavGiveNoClip) {
  auto good = Wav{}.Bytes();
  // The RIFF header takes 12 bytes, a chunk header 8 and the format 16. A cut at 30 therefore
  // leaves 10 of the 16 format bytes, and a cut at 36 ends right after them.
  std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {'R', 'I', 'F', 'F'},
      std::vector<std::uint8_t>(good.begin(), good.begin() + 30),  // inside "fmt "
      std::vector<std::uint8_t>(good.begin(), good.begin() + 36),  // no data chunk
      Wav{.format = 0x55}.Bytes(),                                 // compressed
      Wav{.channels = 0}.Bytes(),
      Wav{.rate = 0}.Bytes(),
  };
  auto notRiff = good;
  notRiff[0] = 'X';
  bad.push_back(notRiff);
  auto hugeChunk = Wav{.extraChunkFirst = true}.Bytes();
  // The size sits at 16 to 19, after the 12 header bytes and the 4 of the tag. It now asks to skip
  // far more than the file holds.
  hugeChunk[16] = hugeChunk[17] = hugeChunk[18] = hugeChunk[19] = 0xFF;  // the LIST chunk's size
  bad.push_back(hugeChunk);
  for (std::size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(AudioClip::FromWav("x", bad[i])) << i;
}

}  // namespace
}  // namespace engine
