/*
 * Tests the silent device first alone, with updates fed by hand, then through the frame loop, and
 * last beneath AudioSource components. The two frame-loop tests use a fixed step of 0.1 s, pick
 * the built-in device by installing null, and put the step back to 0 at the end because it is
 * shared by the whole process.
 */
#include "engine/audio/silent_audio_device.h"

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/resources/audio_clip.h"

namespace engine {
namespace {

TEST(SilentAudioDeviceTest, PlaysForTheClipLengthOrForeverWhenLooping) {
  const struct {
    const char* what;
    float length;
    bool loop;
    float after;  // seconds of updates
    bool playing;
    // Expected position in the clip, 0 once the voice is over.
    float time;
  } kCases[] = {
      {"half way", 1.0f, false, 0.5f, true, 0.5f},
      {"just before the end", 1.0f, false, 0.96f, true, 0.96f},
      {"just past the end", 1.0f, false, 1.02f, false, 0},
      {"long after", 1.0f, false, 7.0f, false, 0},
      {"looping goes on", 1.0f, true, 10.25f, true, 0.25f},
      {"empty clip", 0.0f, false, 0.0f, false, 0},
  };
  // Each row gets its own device, so no voice carries over. The looping row runs 10.25 s over a 1
  // s clip and should stand 0.25 s into its eleventh pass.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    SilentAudioDevice device;
    const VoiceId voice = device.Play(AudioClip::Silent("c", c.length), c.loop, 1);
    // Holds for the empty clip too: it has an id but is not playing.
    EXPECT_NE(voice, 0);
    // Frame-sized steps, as the frame loop gives them.
    for (float t = 0; t + 0.001f < c.after; t += 0.01f) device.Update(std::min(0.01f, c.after - t));
    EXPECT_EQ(device.IsPlaying(voice), c.playing);
    // The tolerance of two steps absorbs the rounding of up to about a thousand small additions.
    EXPECT_NEAR(device.Time(voice), c.time, 0.02f);
  }
}

TEST(SilentAudioDeviceTest, StopVolumeAndVoicesApart) {
  SilentAudioDevice device;
  // Without a clip there is no voice, and the result is 0.
  EXPECT_EQ(device.Play(nullptr, false, 1), 0);
  const VoiceId a = device.Play(AudioClip::Silent("a", 2), false, 0.8f);
  const VoiceId b = device.Play(AudioClip::Silent("b", 2), true, 3.0f);
  EXPECT_NE(a, b);
  EXPECT_FLOAT_EQ(device.VolumeOf(a), 0.8f);
  EXPECT_FLOAT_EQ(device.VolumeOf(b), 1.0f);  // clamped
  device.SetVolume(a, 0.25f);
  EXPECT_FLOAT_EQ(device.VolumeOf(a), 0.25f);
  device.Stop(a);
  EXPECT_FALSE(device.IsPlaying(a));
  EXPECT_TRUE(device.IsPlaying(b));
  device.Stop(a);  // twice is harmless
  // Only the looping voice is left; stopping the other did not touch it.
  EXPECT_EQ(device.playingCount(), 1);
}

TEST(SilentAudioDeviceTest, FrameLoopAdvancesOnTheUnscaledClockEvenAtTimeScaleZero) {
  Time::SetFixedStep(0.1f);
  Time::Reset();
  AudioDevice::Install(nullptr);
  AudioDevice::InstallFrameHook();
  AudioDevice& device = AudioDevice::Current();
  EXPECT_STREQ(device.name(), "silent");
  // 0.45 s falls between steps on purpose: four frames add at most 0.4 s, and six add at least 0.5
  // s even if one of them counts for nothing.
  const VoiceId voice = device.Play(AudioClip::Silent("clip", 0.45f), false, 1);
  // From here the scaled delta is 0, so the voice can end only if the hook passes the unscaled
  // one.
  Time::SetTimeScale(0);
  for (int i = 0; i < 4; ++i) Engine::RunFrame();
  EXPECT_TRUE(device.IsPlaying(voice));
  for (int i = 0; i < 2; ++i) Engine::RunFrame();
  EXPECT_FALSE(device.IsPlaying(voice));
  // The time scale is global as well, so it is put back for the tests that follow.
  Time::SetTimeScale(1);
  Engine::Shutdown();
  Time::SetFixedStep(0);
}

TEST(AudioSourceTest, MusicLoopsEffectsEndAndDisablingStops) {
  Time::SetFixedStep(0.1f);
  Time::Reset();
  AudioDevice::Install(nullptr);
  AudioDevice::InstallFrameHook();
  auto* object = GameObject::Create("audio");
  auto* music = object->AddComponent<AudioSource>();
  auto* effect = GameObject::Create("audioSource_1", object)->AddComponent<AudioSource>();
  // Kept under a name of its own, while the source shares ownership of the same clip.
  const auto track = AudioClip::Silent("zhunbei_BGM", 0.5f);
  music->SetClip(track);
  music->SetLoop(true);
  music->SetVolume(0.8f);
  music->Play();
  effect->SetClip(AudioClip::Silent("anniu_button", 0.25f));
  effect->Play();
  EXPECT_TRUE(music->isPlaying());
  EXPECT_TRUE(effect->isPlaying());
  for (int i = 0; i < 4; ++i) Engine::RunFrame();
  EXPECT_TRUE(music->isPlaying());
  EXPECT_FALSE(effect->isPlaying());  // at least 0.3 s played of a 0.25 s clip
  EXPECT_EQ(music->clip()->name(), "zhunbei_BGM");
  effect->Play();  // a source plays its clip again from the start
  EXPECT_TRUE(effect->isPlaying());
  effect->SetClip(AudioClip::Silent("other", 1));
  // The effect had only just been restarted, so it is the change of clip that ended it, not its
  // length.
  EXPECT_FALSE(effect->isPlaying());
  object->SetActive(false);
  // The music loops and would go on without end, so only disabling its object can have stopped it.
  EXPECT_FALSE(music->isPlaying());
  Engine::Shutdown();
  Time::SetFixedStep(0);
}

}  // namespace
}  // namespace engine
