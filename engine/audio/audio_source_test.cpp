/*
 * Tests AudioSource on the silent backend, which keeps time without a sound card. The source
 * starts a voice on the backend set in Audio, and each engine frame moves that voice on by a fixed
 * 0.25 s, so playback is checked by running frames and reading the source's time or the backend's
 * voice count. A new backend is set for each test.
 */
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/audio.h"
#include "engine/audio/silent_audio_backend.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace engine {
namespace {

class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::SetFixedStep(0.25f);
    auto backend = std::make_unique<SilentAudioBackend>();
    // Audio takes over the backend on the next line, so this plain pointer is good only until
    // another backend is set.
    silent = backend.get();
    Audio::SetBackend(std::move(backend));
    source = GameObject::Create("audioSource_1")->AddComponent<AudioSource>();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::RunFrame();
  }

  std::shared_ptr<AudioClip> clip = AudioClip::Silent("goumai_pet", 1.0f);
  SilentAudioBackend* silent = nullptr;
  AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, AClipPlaysOutOnTheUnscaledClockWhateverTheTimeScale) {
  for (float scale : {1.0f, 0.0f}) {
    Time::SetTimeScale(scale);
    source->SetClip(clip);
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    Frames(3);
    EXPECT_TRUE(source->isPlaying()) << scale;
    EXPECT_FLOAT_EQ(source->time(), 0.75f);
    // The fourth step brings the 1 s clip to its end; the source then reports time 0, not the
    // clip's length.
    Engine::RunFrame();
    EXPECT_FALSE(source->isPlaying()) << scale;
    EXPECT_EQ(source->time(), 0);
  }
  EXPECT_EQ(silent->voiceCount(), 0);
}

TEST_F(AudioSourceTest, PlayStartedDuringAFrameCountsFromTheNextFrame) {
  source->SetClip(clip);
  // Declared before AddHook because the callback captures it by reference to remove itself, so
  // Play runs in one frame only.
  Engine::HookId hook = 0;
  hook = Engine::AddHook(FramePhase::Tweens, [&] {
    source->Play();
    Engine::RemoveHook(hook);
  });
  Engine::RunFrame();
  EXPECT_FLOAT_EQ(source->time(), 0);
  Frames(3);
  EXPECT_FLOAT_EQ(source->time(), 0.75f);
  Engine::RunFrame();
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, LoopingWrapsAndVolumeAndLoopReachThePlayingVoice) {
  source->SetClip(AudioClip::Silent("denglu_BGM", 0.5f));
  source->SetLoop(true);
  source->SetVolume(0.8f);
  source->Play();
  // 0.75 s into a 0.5 s loop wraps once and leaves 0.25 s.
  Frames(3);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->time(), 0.25f);
  source->SetVolume(3);  // kept within 0..1
  EXPECT_EQ(source->volume(), 1.0f);
  // The voice stands at 0.25 s, so the next step reaches the end and, with looping off, stops it.
  source->SetLoop(false);
  Engine::RunFrame();
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, StopsWhenStoppedRecuedDisabledOrDestroyed) {
  source->SetClip(clip);
  source->Play();
  source->Stop();
  EXPECT_FALSE(source->isPlaying());

  source->Play();
  source->SetClip(AudioClip::Silent("shuaxin", 2.0f));  // another clip stops it
  EXPECT_FALSE(source->isPlaying());

  source->Play();
  source->gameObject()->SetActive(false);
  EXPECT_FALSE(source->isPlaying());
  source->Play();  // not live: nothing
  EXPECT_FALSE(source->isPlaying());
  source->gameObject()->SetActive(true);

  source->Play();
  // A count of one shows that the voices stopped above were dropped and not just silenced.
  EXPECT_EQ(silent->voiceCount(), 1);
  GameObject::Destroy(source->gameObject());
  Engine::RunFrame();
  EXPECT_EQ(silent->voiceCount(), 0);
}

TEST_F(AudioSourceTest, ANewBackendLeavesNoVoiceBehind) {
  source->SetClip(clip);
  source->SetLoop(true);
  source->Play();
  // From here on `silent` points at the replaced backend and must not be used. Each silent backend
  // numbers its voices from 1, so the source cannot tell by the id alone that its voice is gone;
  // the generation tells it.
  Audio::SetBackend(std::make_unique<SilentAudioBackend>());
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  source->SetClip(nullptr);
  source->Play();
  EXPECT_FALSE(source->isPlaying());
}

}  // namespace
}  // namespace engine
