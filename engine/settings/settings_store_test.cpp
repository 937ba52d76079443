/*
 * Runs the settings store against real files. Each case gets its own data folder, drops the values
 * held before it, and listens to the log through a memory sink. The cases then use the static
 * calls and, where the disk matters, call Reload so that the next read comes from settings.json
 * and not from memory. The store and the data path are static and shared by the cases, so each
 * relies on the fixture to start from nothing.
 */
#include "engine/settings/settings_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/memory_log_sink.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class SettingsStoreTest : public ::testing::Test {
 protected:
  // The order matters: the old folder goes first, then the data path is set, then Reload drops
  // what an earlier case left in memory. The sink joins last, so it counts only messages logged
  // from here on.
  void SetUp() override {
    // The process id keeps runs of the suite in other checkouts out of this folder.
    folder =
        fs::path(::testing::TempDir()) / ("settings_" + std::to_string(::getpid()) + "_" +
                                          std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder);
    ASSERT_TRUE(Application::SetDataPath(folder));
    SettingsStore::Reload();
    sink = std::make_shared<MemoryLogSink>();
    Log::AddSink(sink);
  }
  void TearDown() override {
    Log::RemoveSink(sink);
    fs::remove_all(folder);
  }

  // The stream is a temporary, closed at the end of its statement, so the text is written out
  // before Reload and the next Get sees it.
  void WriteFile(const std::string& text) {
    std::ofstream(folder / "settings.json", std::ios::binary) << text;
    SettingsStore::Reload();
  }
  // A file that cannot be opened reads as an empty string, so compare with text or check that it
  // exists as well.
  std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path folder;
  std::shared_ptr<MemoryLogSink> sink;
};

TEST_F(SettingsStoreTest, ValuesSurviveAReloadFromDiskAndKeepTheirKinds) {
  EXPECT_EQ(SettingsStore::GetInt("isready"), 0);
  EXPECT_EQ(SettingsStore::GetFloat("sound_volume", 1), 1.0f);
  // Reading with a default does not store the default.
  EXPECT_FALSE(SettingsStore::HasKey("isready"));

  SettingsStore::SetInt("isready", 1);
  SettingsStore::SetFloat("music_volume", 0.35f);
  SettingsStore::SetFloat("sfx_volume", 2.0f);
  SettingsStore::SetString("name", "小明 \"quoted\"");
  SettingsStore::SetInt("isready", 7);  // replaces
  EXPECT_FALSE(fs::exists(folder / "settings.json.tmp"));

  SettingsStore::Reload();
  EXPECT_EQ(SettingsStore::GetInt("isready"), 7);
  EXPECT_EQ(SettingsStore::GetFloat("music_volume"), 0.35f);
  EXPECT_EQ(SettingsStore::GetFloat("sfx_volume"), 2.0f);  // a whole float stays a float
  EXPECT_EQ(SettingsStore::GetString("name"), "小明 \"quoted\"");
  // Another kind than the one stored reads as the default.
  EXPECT_EQ(SettingsStore::GetFloat("isready", -1), -1.0f);
  EXPECT_EQ(SettingsStore::GetInt("music_volume", -1), -1);
  EXPECT_EQ(SettingsStore::GetString("isready", "none"), "none");

  auto json = nlohmann::json::parse(ReadFile(folder / "settings.json"));
  EXPECT_EQ(json["isready"], 7);
  // Four keys were set, isready twice: the second Set replaced its entry.
  EXPECT_EQ(json.size(), 4u);

  SettingsStore::DeleteKey("isready");
  SettingsStore::Reload();
  EXPECT_FALSE(SettingsStore::HasKey("isready"));
  EXPECT_TRUE(SettingsStore::HasKey("name"));
  SettingsStore::DeleteAll();
  SettingsStore::Reload();
  EXPECT_FALSE(SettingsStore::HasKey("name"));
}

TEST_F(SettingsStoreTest, ACorruptFileIsSetAsideAndTheDefaultsAreUsed) {
  // A cut-off object, an array, an empty file, a bare string and bytes that are not UTF-8. The
  // array and the string are valid JSON but not an object, so they count as corrupt too.
  const std::string broken[] = {"{\"isready\": 1", "[1, 2]", "", "\"isready\"", "\xff\xfe{}"};
  int round = 0;
  for (const auto& text : broken) {
    WriteFile(text);
    // Loading waits for the first use, so this Get is what moves the file aside; it has to come
    // before the checks on the disk.
    EXPECT_EQ(SettingsStore::GetInt("isready", 5), 5) << text;
    const auto aside =
        folder / (round == 0 ? "settings.json.corrupt" : "settings.json.corrupt" + std::to_string(round));
    EXPECT_EQ(ReadFile(aside), text);
    EXPECT_FALSE(fs::exists(folder / "settings.json"));
    ++round;
    // The next write makes a sound file again.
    SettingsStore::SetInt("isready", 1);
    SettingsStore::Reload();
    EXPECT_EQ(SettingsStore::GetInt("isready"), 1);
  }
  // One warning for each of the five texts; the sound files reloaded in between add none.
  EXPECT_EQ(sink->Count("does not parse"), 5);
}

TEST_F(SettingsStoreTest, EntriesOfOtherKindsAreSkippedAndTheRestKept) {
  WriteFile(R"({"isready": 1, "flag": true, "big": 99999999999, "list": [1], "v": 0.5, "none": null,
                 "huge": 1e39})");
  EXPECT_EQ(SettingsStore::GetInt("isready"), 1);
  EXPECT_EQ(SettingsStore::GetFloat("v"), 0.5f);
  EXPECT_EQ(SettingsStore::GetInt("big", -1), -1);
  EXPECT_EQ(SettingsStore::GetFloat("huge", -1), -1.0f) << "beyond a float: not read as infinity";
  EXPECT_FALSE(SettingsStore::HasKey("flag"));
  // The five are flag, big (past a 32-bit int), list, none and huge. Skipping them does not make
  // the file corrupt, so nothing is set aside.
  EXPECT_EQ(sink->Count("ignored"), 5);
  EXPECT_FALSE(fs::exists(folder / "settings.json.corrupt"));
}

TEST_F(SettingsStoreTest, AFailedWriteKeepsTheOldFileAndTheValueInMemory) {
  SettingsStore::SetInt("isready", 1);
  // A folder where the temporary file should go makes the write fail.
  fs::create_directory(folder / "settings.json.tmp");
  // The save fails but memory takes the 2; the file still holds 1, which comes back with the
  // Reload below.
  SettingsStore::SetInt("isready", 2);
  EXPECT_TRUE(sink->Contains("settings cannot be saved"));
  EXPECT_EQ(SettingsStore::GetInt("isready"), 2);
  fs::remove(folder / "settings.json.tmp");
  SettingsStore::Reload();
  EXPECT_EQ(SettingsStore::GetInt("isready"), 1);
}

TEST_F(SettingsStoreTest, FollowsTheDataFolderAndRefusesNumbersJsonCannotHold) {
  SettingsStore::SetInt("isready", 1);
  auto other = folder / "other";
  ASSERT_TRUE(Application::SetDataPath(other));
  // No Reload is called here: the change of data path alone has to drop the values held.
  EXPECT_FALSE(SettingsStore::HasKey("isready"));
  // JSON has no NaN, so the value is refused and the key never appears.
  SettingsStore::SetFloat("sound_volume", std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(SettingsStore::HasKey("sound_volume"));
  SettingsStore::SetString("name", "ab\xff");  // not UTF-8: saved, with the bad byte replaced
  SettingsStore::Reload();
  // EF BF BD is U+FFFD, the replacement character, in UTF-8.
  EXPECT_EQ(SettingsStore::GetString("name"), "ab\xEF\xBF\xBD");
  ASSERT_TRUE(Application::SetDataPath(folder));
  EXPECT_EQ(SettingsStore::GetInt("isready"), 1);
}

TEST_F(SettingsStoreTest, SetsFromSeveralThreadsAllLand) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      // Each thread writes 20 keys of its own, so a whole-file save that dropped another thread's
      // values could show up after the Reload.
      for (int i = 0; i < 20; ++i) SettingsStore::SetInt("k" + std::to_string(t) + "_" + std::to_string(i), i);
    });
  }
  for (auto& t : threads) t.join();
  SettingsStore::Reload();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(SettingsStore::GetInt("k" + std::to_string(t) + "_19"), 19);
}

}  // namespace
}  // namespace engine
