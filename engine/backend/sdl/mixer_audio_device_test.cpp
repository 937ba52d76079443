#include "engine/backend/sdl/mixer_audio_device.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/resources/audio_clip.h"

namespace engine {
namespace {

// Mono 16-bit PCM of a quiet tone.
std::shared_ptr<AudioClip> ToneClip(const char* name, float seconds) {
  const int rate = 22050;
  const auto samples = static_cast<std::uint32_t>(seconds * rate);
  std::vector<std::uint8_t> b;
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
  };
  tag("RIFF");
  put32(36 + samples * 2);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);
  put16(1);
  put32(rate);
  put32(rate * 2);
  put16(2);
  put16(16);
  tag("data");
  put32(samples * 2);
  for (std::uint32_t i = 0; i < samples; ++i) put16(static_cast<std::uint16_t>((i / 25) % 2 ? 800 : -800));
  return AudioClip::FromBytes(name, std::move(b));
}

// The dummy driver mixes like a sound card and plays nothing: the real SDL_mixer path on CI.
class MixerAudioDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_SetMainReady();
    ASSERT_EQ(SDL_Init(0), 0);
  }
  void TearDown() override { SDL_Quit(); }
};

TEST_F(MixerAudioDeviceTest, PlaysStopsAndKeepsVoicesApart) {
  auto device = MixerAudioDevice::Open(2);
  ASSERT_NE(device, nullptr);
  const auto music = ToneClip("music", 5.0f);
  const auto effect = ToneClip("effect", 5.0f);
  ASSERT_NE(music, nullptr);
  const VoiceId a = device->Play(music, true, 0.8f);
  const VoiceId b = device->Play(effect, false, 1.0f);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_TRUE(device->IsPlaying(a));
  EXPECT_TRUE(device->IsPlaying(b));
  // Both channels are busy: a third sound is refused, not queued.
  EXPECT_EQ(device->Play(effect, false, 1.0f), 0);
  device->Update(0.5f);
  EXPECT_NEAR(device->Time(a), 0.5f, 1e-4);
  device->Stop(b);
  EXPECT_FALSE(device->IsPlaying(b));
  EXPECT_TRUE(device->IsPlaying(a));
  // The freed channel takes a new sound; the old voice does not come back to life.
  const VoiceId c = device->Play(effect, false, 1.0f);
  EXPECT_NE(c, 0);
  EXPECT_FALSE(device->IsPlaying(b));
  EXPECT_TRUE(device->IsPlaying(c));
  EXPECT_EQ(device->Play(nullptr, false, 1), 0);
}

TEST_F(MixerAudioDeviceTest, NoSoundDeviceIsReportedNotFatal) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_EQ(MixerAudioDevice::Open(), nullptr);
}

}  // namespace
}  // namespace engine
