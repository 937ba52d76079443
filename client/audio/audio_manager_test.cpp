/*
 * Exercises the audio manager on WAV files written to a temporary folder, with a silent backend
 * and a fixed 0.1 s step, so clip lengths can be waited out in whole frames. SetUp fetches the
 * manager but leaves Init to each test, which lets one of them store a level beforehand. Seconds
 * runs the frames, Playing counts the busy effect sources, and the memory sink captures the
 * warnings that the tests look for.
 */
#include "client/audio/audio_manager.h"

#include <gtest/gtest.h>

#include "client/audio/audio_volume_name.h"
#include "client/content/ko_loader.h"
#include "client/foundation/timer.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/silent_audio_backend.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/memory_log_sink.h"
#include "engine/core/time.h"
#include "engine/resources/audio_clip.h"
#include "engine/resources/resources.h"
#include "engine/settings/settings_store.h"
#include "engine/testing/temp_dir.h"

namespace audio {
namespace {

// A mono 16-bit PCM WAV file of `seconds` of silence at 8 kHz.
std::vector<std::uint8_t> Wav(float seconds) {
  // Two bytes a sample: 2 s gives 16000 samples and 32000 data bytes.
  const std::uint32_t rate = 8000, dataBytes = static_cast<std::uint32_t>(seconds * rate) * 2;
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  auto text = [&](std::string_view s) {
    for (char c : s) out.push_back(static_cast<std::uint8_t>(c));
  };
  // Writes the lowest byte first, as WAV requires: 8000 (0x1F40) in four bytes is 40 1F 00 00.
  auto number = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  text("RIFF");
  // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36.
  number(36 + dataBytes, 4);
  text("WAVEfmt ");
  // Length of the format block: the six fields that follow take 2 + 2 + 4 + 4 + 2 + 2 bytes.
  number(16, 4);
  number(1, 2);  // PCM
  number(1, 2);  // mono
  number(rate, 4);
  // Bytes per second, then bytes per sample frame and bits per sample; all three must agree with
  // 16-bit mono.
  number(rate * 2, 4);
  number(2, 2);
  number(16, 2);
  text("data");
  number(dataBytes, 4);
  // Zero is silence in signed 16-bit samples, so padding to the full size supplies the sound data.
  out.resize(44 + dataBytes, 0);
  return out;
}

class AudioManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Time::SetFixedStep(0.1f);
    engine::Time::SetTimeScale(1);
    engine::Audio::SetBackend(std::make_unique<engine::SilentAudioBackend>());
    // The settings store is shared by the whole process; clearing it here and in TearDown keeps
    // one test's levels out of the next.
    engine::SettingsStore::DeleteAll();
    dir_.Write("Audio/denglu_BGM.wav", Wav(2));
    dir_.Write("Audio/zhandou_BGM.wav", Wav(2));
    dir_.Write("Audio/anniu_button.wav", Wav(0.5f));
    dir_.Write("Audio/zhandou_win.wav", Wav(2));
    engine::Resources::SetRoot(dir_.path());
    log_ = std::make_shared<engine::MemoryLogSink>();
    engine::Log::AddSink(log_);
    foundation::Timer::Instance();
    manager_ = AudioManager::Instance();
  }
  void TearDown() override {
    engine::Log::RemoveSink(log_);
    engine::SettingsStore::DeleteAll();
  }
  // Frames of 0.1 s on the real clock (the scaled clock follows the time scale).
  static void Seconds(float s) {
    // Adding 0.5 rounds to the nearest frame: 2.1 s runs 21 frames even if the float product falls
    // just under 21.
    for (int i = 0; i < static_cast<int>(s * 10 + 0.5f); ++i) engine::Engine::RunFrame();
  }
  int Playing() const {
    int n = 0;
    for (AudioSourceManager* source : manager_->audioSourceManager) n += source->isPlaying() ? 1 : 0;
    return n;
  }

  engine::testing::TempDir dir_;
  std::shared_ptr<engine::MemoryLogSink> log_;
  AudioManager* manager_ = nullptr;
};

TEST_F(AudioManagerTest, InitMakesTheSourcesAndReadsTheVolumesWithOneAsDefault) {
  // Stored before Init, because that is when levels are read. The other two keys stay absent and
  // show the default of 1.
  engine::SettingsStore::SetFloat(AudioVolumeName::SFX_VOLUME, 0.25f);
  manager_->Init();
  ASSERT_NE(manager_->bgmAudioSource, nullptr);
  EXPECT_EQ(manager_->bgmAudioSource->gameObject(), manager_->gameObject());
  ASSERT_EQ(manager_->audioSourceManager.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(manager_->audioSourceManager[i]->gameObject()->name(), "audioSource_" + std::to_string(i + 1));
    EXPECT_EQ(manager_->audioSourceManager[i]->gameObject()->parent(), manager_->gameObject());
  }
  EXPECT_EQ(manager_->sound_volume, 1);
  EXPECT_EQ(manager_->sfx_volume, 0.25f);
  EXPECT_EQ(manager_->music_volume, 1);
  // A repeated Init must not add a second set of ten.
  manager_->Init();
  EXPECT_EQ(manager_->audioSourceManager.size(), 10u);
}

TEST_F(AudioManagerTest, MusicLoopsAtEightTenthsAndTheSameTrackIsNotRestarted) {
  manager_->Init();
  manager_->PlayBGM("denglu_BGM");
  engine::AudioSource* music = manager_->bgmAudioSource;
  ASSERT_TRUE(music->isPlaying());
  EXPECT_EQ(music->volume(), 0.8f);
  EXPECT_TRUE(music->loop());
  // 15 frames into a 2 s track, far enough in for a restart to show in the play position.
  Seconds(1.5f);
  const float into = music->time();
  EXPECT_GT(into, 1.0f);
  manager_->PlayBGM("denglu_BGM");
  // No frame runs between the two readings, so an exact match proves that the position was left
  // alone.
  EXPECT_EQ(music->time(), into);

  Seconds(1.0f);  // past the clip's end: it loops
  EXPECT_TRUE(music->isPlaying());

  // A clip that cannot be loaded must leave both the playback and the assigned clip untouched.
  manager_->PlayBGM("missing_BGM");
  EXPECT_TRUE(music->isPlaying());
  EXPECT_EQ(music->clip()->name(), "Audio/denglu_BGM");
  manager_->PlayBGM("zhandou_BGM");
  EXPECT_EQ(music->clip()->name(), "Audio/zhandou_BGM");
  // No frame has passed since the switch, so the new track must stand at its beginning.
  EXPECT_LT(music->time(), 0.01f);
}

TEST_F(AudioManagerTest, TheEleventhEffectOfAFrameIsDroppedAndAMissingClipIsLogged) {
  manager_->Init();
  // No frame runs between the calls, so none of the 2 s clips can end and free its source.
  for (int i = 0; i < 10; ++i) manager_->PlayAudioClip("zhandou_win");
  EXPECT_EQ(Playing(), 10);
  EXPECT_FALSE(log_->Contains("没有空的AudioSource"));
  manager_->PlayAudioClip("zhandou_win");
  EXPECT_EQ(log_->Count("没有空的AudioSource"), 1);
  EXPECT_EQ(Playing(), 10);

  // Just past the 2 s length, so all ten sources are idle again. The next warning therefore comes
  // from the missing clip and not from a full pool.
  Seconds(2.1f);
  EXPECT_EQ(Playing(), 0);
  manager_->PlayAudioClip("no_such_clip");
  EXPECT_EQ(log_->Count("音效为空"), 1);
  EXPECT_EQ(Playing(), 0);
}

TEST_F(AudioManagerTest, APauseDoesNotCutAnEffectAndAnOldStopTimerNeverCutsTheNextOne) {
  manager_->Init();
  // Stops the scaled clock only; the frames run by Seconds still move the sound on.
  engine::Time::SetTimeScale(0);
  manager_->PlayAudioClip("anniu_button");  // 0.5 s
  AudioSourceManager* first = manager_->audioSourceManager[0];
  Seconds(0.3f);
  EXPECT_TRUE(first->isPlaying()) << "cut while the game clock stood still";
  // 0.6 s in total, past the clip's 0.5 s, although no game time has gone by.
  Seconds(0.3f);
  EXPECT_FALSE(first->isPlaying()) << "the clip ends by itself";

  // Its stop timer (0.5 s of game time) is still pending; the next effect on that source
  // must not be cut by it.
  manager_->PlayAudioClip("zhandou_win");  // 2 s, on the same, first free source
  EXPECT_TRUE(first->isPlaying());
  // Game time starts again, so the old 0.5 s timer falls due within the next second, while the new
  // 2 s effect is still sounding.
  engine::Time::SetTimeScale(1);
  Seconds(1.0f);
  EXPECT_TRUE(first->isPlaying());
  // 2.1 s after its start the second effect has run out by its own length.
  Seconds(1.1f);
  EXPECT_FALSE(first->isPlaying());
}

TEST_F(AudioManagerTest, AnEffectRightAfterInitPlaysBeforeTheSourcesHaveStarted) {
  manager_->Init();
  // No frame has run since Init, so the new components have not had their Start yet.
  manager_->PlayAudioClip("anniu_button");
  EXPECT_TRUE(manager_->audioSourceManager[0]->isPlaying());
  Seconds(0.6f);
  EXPECT_FALSE(manager_->audioSourceManager[0]->isPlaying());
}

TEST_F(AudioManagerTest, LevelsAreClampedKeptUnderTheirKeysAndScaleWhatPlays) {
  manager_->Init();
  manager_->PlayBGM("denglu_BGM");
  struct Case {
    const char* key;
    float level, want;
  };
  // The first rows probe the clamp at and just past both ends; the last three leave every level at
  // 0.5 for the product checks below.
  const Case cases[] = {
      {AudioVolumeName::MUSIC_VOLUME, 1, 1},       {AudioVolumeName::MUSIC_VOLUME, 1.01f, 1},
      {AudioVolumeName::SFX_VOLUME, 0, 0},         {AudioVolumeName::SFX_VOLUME, -0.01f, 0},
      {AudioVolumeName::SOUND_VOLUME, 0.5f, 0.5f}, {AudioVolumeName::MUSIC_VOLUME, 0.5f, 0.5f},
      {AudioVolumeName::SFX_VOLUME, 0.5f, 0.5f},
  };
  for (const auto& c : cases) {
    manager_->SetVolume(c.key, c.level);
    EXPECT_FLOAT_EQ(manager_->Volume(c.key), c.want) << c.key << " " << c.level;
    // The fallback of -1 lies outside the clamped range, so a stored 0 cannot be mistaken for a
    // missing key.
    EXPECT_FLOAT_EQ(engine::SettingsStore::GetFloat(c.key, -1), c.want) << c.key << " " << c.level;
  }
  // 0.5 x 0.5 = 0.25, times 0.8 gives 0.2. The track was started before the levels changed, so
  // this also shows that SetVolume reaches music already playing.
  EXPECT_FLOAT_EQ(manager_->bgmAudioSource->volume(), AudioManager::kMusicVolume * 0.25f) << "music x master";
  // Started after the changes, since an effect takes its level at the start: 0.5 x 0.5 = 0.25,
  // without the music factor.
  manager_->PlayAudioClip("zhandou_win");
  ASSERT_EQ(Playing(), 1);
  EXPECT_FLOAT_EQ(manager_->audioSourceManager[0]->audioSource->volume(), 0.25f) << "effects x master";

  manager_->SetVolume("volume", 0.3f);
  EXPECT_FALSE(engine::SettingsStore::HasKey("volume")) << "an unknown key is not stored";
  EXPECT_FLOAT_EQ(manager_->Volume("volume"), 0);
}

}  // namespace
}  // namespace audio
