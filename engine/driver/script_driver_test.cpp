/*
 * Checks the script parser on its own, then plays whole scripts against a running engine and
 * compares exit status, printed output and scene state. The parse tests read the commands or the
 * error that ParseScript gives, and one walks the table from ScriptCommands, so an added command
 * is tested without a new case. The driver tests share a fixture that loads a sample scene and
 * catches the driver's output in a temporary file. The page resolver, page opener and log tail
 * limits are static, so a test that sets one puts it back. After a script quits, the engine has to
 * be shut down and the scene loaded again before the next script.
 */
#include "engine/driver/script_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/driver/sample_actions.h"
#include "engine/driver/script_commands.h"
#include "engine/resources/resources.h"
#include "engine/resources/texture.h"
#include "engine/scene/scene_manager.h"
#include "engine/testing/temp_dir.h"

namespace engine {
namespace {

TEST(ScriptParseTest, CommandsArgumentsAndLineNumbersOfErrors) {
  struct Case {
    std::string script;
    int errorLine;  // 0: parses
    std::string what;
  };
  const Case cases[] = {
      {"# comment\n\nwait 1.5\nquit\n", 0, ""},
      {"expect-text a/b 你好 世界\n", 0, ""},
      {"wait-log \"loaded 5\" 3\n", 0, ""},
      {"wait\n", 1, "usage: wait SECONDS"},
      {"wait 1\nwait soon\n", 2, "wait needs a number"},
      {"click\n", 1, "usage"},
      {"click-at 10\n", 1, "usage: click-at X Y"},
      {"hover a\nfly a\n", 2, "unknown command \"fly\""},
      {"type a \"unclosed\n", 1, "not closed"},
      {"drag a\n", 1, "usage: drag PATH PATH"},
      {"wait-for a 1 2\n", 1, "usage"},
      {"wait-file ready 30\n", 0, ""},
      {"wait-file\n", 1, "usage: wait-file FILE [TIMEOUT]"},
      {"wait-file ready later\n", 1, "time-out must be a number"},
      {"expect-log-error 找不到 game.battle\n", 0, ""},
      {"expect-log-error\n", 1, "usage: expect-log-error TEXT"},
      {"open game.game_hat\n", 0, ""},
      {"drag-hold a b\n", 0, ""},
      {"drag-hold a\n", 1, "usage: drag-hold PATH PATH"},
      {"release now\n", 1, "usage: release"},
      {"open\n", 1, "usage: open PAGE_KEY"},
      {"open a b\n", 1, "usage: open PAGE_KEY"},
      {"wait nan\n", 1, "wait needs a number"},
      {"wait-for a inf\n", 1, "time-out must be a number"},
      {"click-at 1 -inf\n", 1, "click-at needs two numbers"},
      {"wait-log \"loaded\" 5 -1\n", 0, ""},
  };
  for (const auto& c : cases) {
    std::vector<ScriptCommand> commands;
    auto error = ParseScript(c.script, commands);
    if (c.errorLine == 0) {
      EXPECT_FALSE(error) << c.script << ": " << (error ? error->message : "");
    } else {
      // Stops the test here when there is no error, because the next lines dereference it.
      ASSERT_TRUE(error) << c.script;
      EXPECT_EQ(error->line, c.errorLine) << c.script;
      EXPECT_NE(error->message.find(c.what), std::string::npos) << error->message;
    }
  }
  std::vector<ScriptCommand> commands;
  // Five commands in one script, so commands[i] comes from script line i + 1.
  ASSERT_FALSE(ParseScript(
      "expect-text a/b 你好 世界\nwait-log \"loaded 5\" 3\nwait-log page opened\nwait-log 7\nwait-log up 0 -1\n",
      commands));
  EXPECT_EQ(commands[0].text, "你好 世界");
  EXPECT_EQ(commands[1].text, "loaded 5");
  EXPECT_FLOAT_EQ(commands[1].seconds, 3);
  EXPECT_EQ(commands[2].text, "page opened");
  // With no number at the end of the line the time-out is the default of 10 seconds.
  EXPECT_FLOAT_EQ(commands[2].seconds, 10);
  // The text keeps at least its word; a trailing number below 0 is text, not a time-out.
  EXPECT_EQ(commands[3].text, "7");
  EXPECT_FLOAT_EQ(commands[3].seconds, 10);
  // Only the last word can be a time-out. Since -1 is refused as one, the 0 before it stays in the
  // text as well.
  EXPECT_EQ(commands[4].text, "up 0 -1");
}

// Each command at its fewest and most words parses; one word fewer or more is refused with its
// usage (a TEXT takes any number of words).
TEST(ScriptParseTest, EveryCommandTakesTheWordsItsArgumentsSayAndNoOther) {
  // Taken by reference, since the parsed command is later compared with the address of this very
  // entry.
  for (const auto& entry : ScriptCommands()) {
    std::string least, most;
    std::size_t fewest = 0;
    bool open = false;
    for (const ScriptArg a : entry.args) {
      // Filler for each kind of argument, with its leading space: a point takes two numbers, and
      // "3" reads as a number as well as a path.
      const std::string words = a == ScriptArg::Point ? " 1 2" : a == ScriptArg::Text ? " text" : " 3";
      most += words;
      // Time-outs and optional paths go into the longest line only, so name + least holds just the
      // words the command can't do without.
      if (a != ScriptArg::Timeout && a != ScriptArg::MaybePath) {
        least += words;
        fewest += a == ScriptArg::Point ? 2 : 1;
      }
      open |= a == ScriptArg::Text;
    }
    const std::string name(entry.name);
    for (const auto& line : {name + least, name + most}) {
      std::vector<ScriptCommand> commands;
      const auto error = ParseScript(line, commands);
      EXPECT_FALSE(error) << line << ": " << (error ? error->message : "");
      ASSERT_EQ(commands.size(), error ? 0u : 1u) << line;
      if (!error) {
        EXPECT_EQ(commands[0].entry, &entry) << line;
      }
    }
    std::vector<ScriptCommand> commands;
    if (fewest > 0) {
      // Cuts the last word off. A command that ends in a point keeps one of its two numbers, so
      // half a point has to be refused too; a command with one single-word argument is left as its
      // bare name.
      const std::string shorter = name + least.substr(0, least.rfind(' '));
      const auto error = ParseScript(shorter, commands);
      ASSERT_TRUE(error) << shorter;
      EXPECT_EQ(error->message, "usage: " + Usage(entry)) << shorter;
    }
    // A TEXT would take the extra word as part of itself, so there is no line that is too long.
    if (!open) {
      const std::string longer = name + most + " 4";
      const auto error = ParseScript(longer, commands);
      ASSERT_TRUE(error) << longer;
      EXPECT_EQ(error->message, "usage: " + Usage(entry)) << longer;
    }
  }
}

// Collects the table from its heading row to the first line that doesn't start with a bar and
// compares it with the generated one. A changed command therefore fails here until the README is
// changed with it; the failure prints the text to paste.
TEST(ScriptParseTest, TheReadmeTableIsTheCommandTable) {
  std::ifstream in(std::string(PAWARENA_SOURCE_DIR) + "/engine/README.md");
  std::string line, table;
  bool inTable = false;
  while (std::getline(in, line)) {
    if (line == "| command | does |") inTable = true;
    // With position 0, rfind looks at the first character only, so this asks whether the line
    // starts with a bar.
    if (inTable && line.rfind('|', 0) != 0) break;
    if (inTable) table += line + "\n";
  }
  EXPECT_EQ(table, ScriptCommandTable()) << "engine/README.md's table of commands should read:\n"
                                         << ScriptCommandTable();
}

class ScriptDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With a fixed step the driver doesn't pace its frames, so "wait 2" is about 120 frames run as
    // fast as they go.
    Time::SetFixedStep(1.0f / 60);
    SampleActions::Register();
    Resources::SetRoot(std::string(PAWARENA_SOURCE_DIR) + "/assets/Resources");
    SceneManager::SetBuildScenes({"Scenes/engine_sample"});
    ASSERT_TRUE(SceneManager::LoadSceneNow(0));
    out_ = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(out_);
  }
  // Makes a new driver for each script, so a quit or a place in the log isn't carried over. Tests
  // that need it carried over keep a driver of their own.
  int Run(const std::string& script) { return ScriptDriver(out_).RunText(script); }
  // Reads the file from its start, so it gives the output of every script since the file was
  // opened. Reading leaves the position at the end, where the next script goes on writing.
  std::string Output() {
    std::fflush(out_);
    std::rewind(out_);
    std::string s;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out_)) > 0) s.append(buf, n);
    return s;
  }
  std::FILE* out_ = nullptr;
};

TEST_F(ScriptDriverTest, WaitLogKeepsOnlyTheLinesItCanStillMatch) {
  ScriptDriver driver(out_);
  // A megabyte is far more than 100 short lines need, so the line limit is the one that acts.
  ScriptDriver::SetLogTailLimits(100, 1 << 20);
  for (int i = 0; i < 1000; ++i) Log::Info("tail line {:04}", i);
  EXPECT_LE(ScriptDriver::KeptLogLines(), 100u);
  // A match forgets what came before it; the oldest lines went unread, with a note.
  EXPECT_EQ(driver.RunText("wait-log \"tail line 0950\" 1\n"), 0) << Output();
  EXPECT_LE(ScriptDriver::KeptLogLines(), 50u);
  EXPECT_EQ(driver.RunText("wait-log \"log lines dropped unread\" 1\nwait-log \"tail line 0999\" 0.2\n"), 1);
  EXPECT_EQ(driver.RunText("wait-log \"tail line 0005\" 0.2\n"), 1);
  Log::Info("tail line after");
  EXPECT_EQ(driver.RunText("wait-log \"tail line after\" 1\n"), 0) << Output();
  // The limits belong to the log tail and not to this driver, so they would stay in force for
  // later tests.
  ScriptDriver::SetLogTailLimits(ScriptDriver::kLogTailLines, ScriptDriver::kLogTailBytes);
}

// A runner that never waits on the log (the bot) keeps none of it, over any length of run.
TEST_F(ScriptDriverTest, LogTailOfNoLinesKeepsNothingAndDropsNothing) {
  struct Warnings : LogSink {
    int count = 0;
    void Write(const LogLine& line) override { count += line.level == LogLevel::Warning; }
  };
  // Shared with the log while it is a sink; the test's own pointer keeps the count readable after
  // RemoveSink.
  auto warnings = std::make_shared<Warnings>();
  ScriptDriver driver(out_);
  for (int i = 0; i < 10; ++i) Log::Info("before line {}", i);
  ScriptDriver::SetLogTailLimits(0, 0);
  // The ten lines kept so far go as soon as the limit is set, not at the next log line.
  EXPECT_EQ(ScriptDriver::KeptLogLines(), 0u);
  Log::AddSink(warnings);
  for (int i = 0; i < 20000; ++i) Log::Info("off line {}", i);
  EXPECT_EQ(ScriptDriver::KeptLogLines(), 0u);
  // Runs frames while the sink still listens, so a note logged during a script would be counted
  // too.
  EXPECT_EQ(driver.RunText("wait 0.05\n"), 0) << Output();
  Log::RemoveSink(warnings);
  EXPECT_EQ(warnings->count, 0) << "no note of lines dropped unread";
  ScriptDriver::SetLogTailLimits(ScriptDriver::kLogTailLines, ScriptDriver::kLogTailBytes);
}

// The count is read after each click, so a blocked click shows as a count that stays at 1. The
// cover takes the second click on the button and hides, and the third click brings the count to 2.
TEST_F(ScriptDriverTest, ClicksGoThroughTheRealRaycastSoACoverBlocksThem) {
  const int status = Run(R"(
wait-for engine_sample/_bt_ok
click engine_sample/_bt_ok
expect-text engine_sample/_txt_status clicks: 1
click engine_sample/_bt_cover
expect-active engine_sample/_block_cover
# the cover takes this click and goes away
click engine_sample/_bt_ok
expect-text engine_sample/_txt_status clicks: 1
expect-inactive engine_sample/_block_cover
click engine_sample/_bt_ok
expect-text engine_sample/_txt_status clicks: 2
click engine_sample/_tg_agree
wait-log "sample: agree: on" 1
type engine_sample/_input_name 玩家
click-at 10 10
expect-text engine_sample/_input_name 玩家
wait-log sample: name: 玩家
)");
  EXPECT_EQ(status, 0) << Output();
}

TEST_F(ScriptDriverTest, DragScrollsTheListAndDumpShowsIt) {
  const int status = Run(R"(
dump engine_sample/_scroll
drag engine_sample/_scroll/Content/item2 engine_sample/_scroll/Content/item0
dump engine_sample/_scroll
)");
  ASSERT_EQ(status, 0) << Output();
  const std::string out = Output();
  // Two JSON documents, one after the other.
  const auto second = out.find("\n{", 1);
  // Needed before the split, because substr throws when it is given npos as its start.
  ASSERT_NE(second, std::string::npos);
  auto before = nlohmann::json::parse(out.substr(0, second));
  // Starts at the newline before the brace, which the JSON parser skips as white space.
  auto after = nlohmann::json::parse(out.substr(second));
  EXPECT_EQ(before["name"], "_scroll");
  // Index 1 is y. The scrolled content is read, not a row, since the rows keep their place inside
  // it.
  const float y0 = before["children"][0]["rect"]["anchoredPosition"][1];
  const float y1 = after["children"][0]["rect"]["anchoredPosition"][1];
  EXPECT_NEAR(y1 - y0, 180, 1e-2f);  // two rows of 80 with 10 between, then clamped to the end
  EXPECT_EQ(before["children"][0]["children"][0]["children"][0]["components"][0]["text"], "第一行");
}

TEST_F(ScriptDriverTest, FailuresSayWhatWasExpectedAndFound) {
  struct Case {
    std::string script;
    int status;
    std::string said;
  };
  const Case cases[] = {
      {"expect-text engine_sample/_txt_status clicks: 9\n", 1, "expected: text \"clicks: 9\""},
      {"expect-text engine_sample/_txt_status clicks: 9\n", 1, "found:    text \"clicks: 0\""},
      {"expect-active engine_sample/_block_cover\n", 1, "found:    inactive"},
      {"wait-for engine_sample/_block_cover 0.5\n", 1, "script line 1 failed"},
      {"wait-log never-said 0.2\n", 1, "a log line with \"never-said\""},
      {"click engine_sample/nothing\n", 1, "found:    none"},
      {"wait 0.1\nbogus\n", 2, "script line 2 does not parse"},
      {"quit\nexpect-text engine_sample/_txt_status nope\n", 0, ""},
  };
  for (const auto& c : cases) {
    // A new file for each case, so that a message from an earlier script can't satisfy this one.
    // TearDown closes the last.
    std::fclose(out_);
    out_ = std::tmpfile();
    EXPECT_EQ(Run(c.script), c.status) << c.script;
    // An empty text is found at position 0, so the quit case checks the status alone.
    EXPECT_NE(Output().find(c.said), std::string::npos) << c.script << Output();
    // The quit case leaves the engine ended. Without a shutdown and a fresh scene, a case added
    // after it would have nothing to run on.
    if (Engine::hasQuit()) {
      Engine::Shutdown();
      ASSERT_TRUE(SceneManager::LoadSceneNow(0));
    }
  }
}

TEST_F(ScriptDriverTest, AnErrorLineFailsTheScriptUnlessTheScriptDeclaresIt) {
  struct Case {
    std::string script;
    int status;
    bool errorCheck = true;
  };
  // The fourth case declares the error after the frames that logged it and still passes: errors
  // are weighed at the end of the script, so the place of the declaration doesn't matter.
  const Case cases[] = {
      {"wait 0.1\n", 1},
      {"wait 0.1\n", 0, false},  // a caller that counts error lines itself
      {"expect-log-error pet_tbpet\nwait 0.1\n", 0},
      {"wait 0.1\nexpect-log-error \"is cut\"\n", 0},
      {"expect-log-error other trouble\nwait 0.1\n", 1},
      {"wait 0.1\nquit\n", 1},  // last: quitting ends the engine and its hooks
  };
  bool logged = false;
  // Logs the error from inside the script's first frame, once per case. The hook holds a reference
  // to a local, so it has to be removed before the test returns.
  const auto hook = Engine::AddHook(FramePhase::Input, [&] {
    if (logged) return;
    logged = true;
    Log::Error("tables: pet_tbpet is cut");
    Log::Warning("a warning never fails a script");
  });
  for (const auto& c : cases) {
    std::fclose(out_);
    out_ = std::tmpfile();
    logged = false;
    // Not Run, since the error check is a setting of one driver and has to be made before its
    // script runs.
    ScriptDriver driver(out_);
    driver.SetErrorCheck(c.errorCheck);
    EXPECT_EQ(driver.RunText(c.script), c.status) << c.script << Output();
    if (c.status == 1) {
      // The count of 1 also shows that the warning logged beside the error isn't counted.
      EXPECT_NE(Output().find("1 error line(s) that no expect-log-error declares"), std::string::npos) << Output();
      EXPECT_NE(Output().find("  tables: pet_tbpet is cut"), std::string::npos) << Output();
    }
    if (Engine::hasQuit()) {
      Engine::Shutdown();
      ASSERT_TRUE(SceneManager::LoadSceneNow(0));
    }
  }
  Engine::RemoveHook(hook);
}

TEST_F(ScriptDriverTest, PageKeyPathsGoThroughThePageResolver) {
  ScriptDriver::SetPageResolver(
      [](std::string_view key) { return key == "game.sample" ? GameObject::FindRoot("engine_sample") : nullptr; });
  EXPECT_EQ(Run("click game.sample:_bt_ok\nexpect-text game.sample:_txt_status clicks: 1\n"), 0) << Output();
  // The resolver gives null for this key, so the object isn't found and the expectation fails with
  // 1.
  EXPECT_EQ(Run("expect-active game.other:_bt_ok\n"), 1);
  ScriptDriver::SetPageResolver(nullptr);
  // Without a resolver a path with a key finds nothing, while a plain scene path still works.
  EXPECT_EQ(ScriptDriver::Resolve("game.sample:_bt_ok"), nullptr);
  EXPECT_EQ(ScriptDriver::Resolve("engine_sample/_bt_ok"), GameObject::FindRoot("engine_sample")->Find("_bt_ok"));
}

TEST_F(ScriptDriverTest, OpenAsksThePageOpenerAndFailsForAnUnknownKey) {
  std::vector<std::string> opened;
  ScriptDriver::SetPageOpener([&](std::string_view key) {
    opened.emplace_back(key);
    if (key != "game.sample") return false;
    // A change the script can see: the next command passes only if the opener ran before it.
    GameObject::FindRoot("engine_sample")->Find("_txt_status")->SetActive(false);
    return true;
  });
  EXPECT_EQ(Run("open game.sample\nexpect-inactive engine_sample/_txt_status\n"), 0) << Output();
  EXPECT_EQ(Run("open game.nowhere\n"), 1);
  EXPECT_NE(Output().find("no such page"), std::string::npos) << Output();
  EXPECT_EQ(opened, (std::vector<std::string>{"game.sample", "game.nowhere"}));
  // The opener holds a reference to the local vector, so it must not outlive this test. The run
  // after it shows that open fails with no opener at all.
  ScriptDriver::SetPageOpener(nullptr);
  EXPECT_EQ(Run("open game.sample\n"), 1);
}

TEST_F(ScriptDriverTest, ShotWritesAPngOfTheWindowAndWaitsRunFixedFrames) {
  testing::TempDir dir;
  const auto file = (dir.path() / "shot.png").string();
  const float before = Time::realtimeSinceStartup();
  ASSERT_EQ(Run("wait 2\nshot " + file + "\n"), 0) << Output();
  // Allows two frames, about 0.033 s, around the two seconds asked for.
  EXPECT_NEAR(Time::realtimeSinceStartup() - before, 2.0f, 2.0f / 60);
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Decoding the file again proves that it is a whole PNG and gives its size in pixels.
  auto texture = Texture::FromPng("shot", png);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 1920);
  EXPECT_EQ(texture->height(), 1080);
}

TEST_F(ScriptDriverTest, WaitFileHoldsTheClocksUntilTheFileIsThere) {
  testing::TempDir dir;
  const auto file = (dir.path() / "ready").string();
  const auto frames = Time::frameCount();
  const float before = Time::realtimeSinceStartup();
  // The time-out passes although the game clock stands still, so it can't be measured on that
  // clock.
  EXPECT_EQ(Run("wait-file " + file + " 0.05\n"), 1);
  EXPECT_NE(Output().find("the file \"" + file + "\""), std::string::npos) << Output();
  // Creates an empty file, closed at the end of the statement; being there is enough, whatever it
  // holds.
  std::ofstream(file) << "";
  EXPECT_EQ(Run("wait-file " + file + "\n"), 0) << Output();
  // Covers both runs, the one that timed out and the one that found its file: neither ran a frame.
  // The clock can be compared exactly because nothing was added to it.
  EXPECT_EQ(Time::frameCount(), frames);
  EXPECT_EQ(Time::realtimeSinceStartup(), before);
}

}  // namespace
}  // namespace engine
