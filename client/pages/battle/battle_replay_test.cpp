/*
 * Follows battle records from the file to the field: broken files must be refused with a reason, a
 * good one must read whole, and a played battle must end as its record says. The files go to the
 * temp directory under names that hold the process id, so test processes running side by side do
 * not share them. The last test stages kRecord, opens the battle page and compares in the page's
 * end callback, first with the true record and then with altered copies.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "client/pages/battle/battle_replay.h"
#include "client/pages/battle/battle_test_support.h"

namespace battle {
namespace {

using testing::MakePet;
using ui::UIPanleName;

class ReplayFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("pawarena-replay-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  // Tests in one process use the same folder name, so it is emptied after each; otherwise the
  // count of listed files could include another test's.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path Write(const std::string& name, const std::string& text) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(dir_ / name) << text;
    return dir_ / name;
  }
  std::filesystem::path dir_;
};

// One round: a (3/4) attacks b (1/3). b loses 3 and is at 0, so it faints; a loses 1 and is at 3,
// then moves from slot 1 to slot 5. "end" states just that. The "args" are JSON text inside a JSON
// string, hence the escaped quotes.
constexpr const char* kRecord = R"({
"info": {"player": {"camp": 1, "info": {"health": 7}, "pets": {"1": {"guid": "a", "id": 1001, "tmpatk": 3, "tmphealth": 4, "slot": 1, "camp": 1}}},
         "enemy": {"camp": 2, "pets": {"1": {"guid": "b", "id": 1002, "tmpatk": 1, "tmphealth": 3, "slot": 1, "camp": 2}}}},
"cmds": {"cmds": {"1": {"cmds": [{"cmd": "attack", "args": "{\"from\":\"a\",\"to\":\"b\"}"},
                                 {"cmd": "hurt", "args": "{\"to\":\"b\",\"num\":-3}"},
                                 {"cmd": "hurt", "args": "{\"to\":\"a\",\"num\":-1}"},
                                 {"cmd": "faint", "args": "{\"to\":\"b\"}"},
                                 {"cmd": "move", "args": "{\"from\":\"a\",\"preindex\":1,\"curindex\":5}"}]}},
         "wintype": 1, "health": 7},
"end": [{"guid": "a", "camp": 1, "slot": 5, "atk": 3, "health": 3, "on_field": true},
        {"guid": "b", "camp": 2, "slot": 1, "atk": 1, "health": 0, "on_field": false}]
})";

TEST_F(ReplayFileTest, FilesThatAreNotRecordsSayWhy) {
  struct Case {
    const char* name;
    const char* text;  // null: no such file
    const char* reason;
  };
  // The cases go ever deeper into the loader: no file, text that does not parse, JSON that is no
  // object, a part left out, a part protobuf refuses (5 where a message belongs), and an end entry
  // without "camp".
  const Case cases[] = {
      {"missing.json", nullptr, "no such file"},
      {"garbage.json", "{{{", "not a JSON object"},
      {"list.json", "[1, 2]", "not a JSON object"},
      {"no_cmds.json", R"({"info": {}})", "no \"cmds\" object"},
      {"bad_cmds.json", R"({"info": {}, "cmds": {"cmds": {"1": 5}}})", "\"cmds\" does not read as BattleCmds"},
      {"bad_end.json", R"({"info": {}, "cmds": {}, "end": [{"guid": "a"}]})", "an entry of \"end\" does not read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = c.text ? Write(c.name, c.text) : dir_ / c.name;
    std::string error;
    EXPECT_FALSE(LoadReplayRecord(path, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find(c.name), std::string::npos) << "names the file: " << error;
  }
}

TEST_F(ReplayFileTest, ARecordReadsWholeAndAFolderListsItsRecordsInOrder) {
  // Written in reverse, so that the expected order comes from sorting and not from creation; the
  // .txt file must be left out.
  Write("b.json", kRecord);
  Write("a.json", kRecord);
  Write("notes.txt", "x");
  const auto files = ReplayFiles(dir_);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].filename(), "a.json");
  std::string error;
  auto record = LoadReplayRecord(files[0], &error);
  ASSERT_TRUE(record) << error;
  EXPECT_EQ(record->info.player().pets().at(1).guid(), "a");
  EXPECT_EQ(record->cmds.cmds().at(1).cmds_size(), 5);
  EXPECT_EQ(record->end[0].slot, 5);
  ASSERT_EQ(record->end.size(), 2u);
  EXPECT_EQ(record->end[0].health, 3);
  EXPECT_FALSE(record->end[1].onField);
}

class ReplayEndTest : public testing::BattleFixture {};

TEST_F(ReplayEndTest, TheFieldAtTheEndIsComparedWithTheRecordsEnd) {
  const auto file =
      std::filesystem::temp_directory_path() / ("pawarena-replay-end-" + std::to_string(::getpid()) + ".json");
  std::ofstream(file) << kRecord;
  std::string error;
  auto record = LoadReplayRecord(file, &error);
  // Removed before the first assertion, so a failing test leaves no file behind.
  std::filesystem::remove(file);
  ASSERT_TRUE(record) << error;
  StageReplay(*record);
  EXPECT_EQ(session::DataManager::Instance()->playerData->camp, 1u);
  std::vector<std::vector<std::string>> seen;
  auto* page = Pages()->OpenPage<BattleMain>(UIPanleName::battle_main);
  // The comparisons run inside the callback, while the final field is there to be read; the
  // results are only collected here and judged after the frames have run.
  page->onReplayEnd = [&](BattleMain& p) {
    seen.push_back(CompareReplayEnd(p, *record));
    auto wrong = *record;
    // a shows attack 3, so 9 must be reported; b has fainted, so calling it on the field must be
    // reported as missing.
    wrong.end[0].atk = 9;
    wrong.end[1].onField = true;
    seen.push_back(CompareReplayEnd(p, wrong));
    // Where it stands: the slot it moved from, and one past the last slot.
    for (std::int32_t slot : {4, 6}) {
      auto elsewhere = *record;
      elsewhere.end[0].slot = slot;
      seen.push_back(CompareReplayEnd(p, elsewhere));
    }
  };
  FramesUntil([&] { return !seen.empty(); });
  // Two comparisons plus one for each of the slots 4 and 6.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_TRUE(seen[0].empty()) << seen[0].front();
  EXPECT_EQ(seen[1], (std::vector<std::string>{"a shows 3/3, the record says 9/3",
                                               "b is not on the field, the record has it at 1/0"}));
  ASSERT_EQ(seen[2].size(), 1u);
  // The coordinates are those of slot 5, where the move left a. The text is matched only up to the
  // slot number, so slot 4's own coordinates are not pinned.
  EXPECT_NE(seen[2][0].find("a stands at (-8.30, -0.40), the record has it at slot 4"), std::string::npos)
      << seen[2][0];
  // A slot outside the field gives this line alone, with no comparison of positions.
  EXPECT_EQ(seen[3], (std::vector<std::string>{"a ends at slot 6, outside the field"}));
}

}  // namespace
}  // namespace battle
