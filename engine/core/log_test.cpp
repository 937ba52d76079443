/*
 * Exercises the log through in-memory sinks and a real file. The log is process-wide, so tests
 * that use it clear the sinks first and add their own.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/memory_log_sink.h"

namespace engine {
namespace {

TEST(LogTest, PositionalFormatsLevelsAndCategories) {
  auto sink = std::make_shared<MemoryLogSink>();
  Log::ClearSinks();
  Log::AddSink(sink);
  // The second argument is itself "{}": arguments are inserted as text and not parsed again as
  // formats.
  Log::Info("Receive {0} -> {1}", "1010", "{}");
  Log::Warning("slow {}", 3);
  Log::Write(LogLevel::Info, "NET", ">>>>>> 发送网络消息:id= 4097");
  auto lines = sink->Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "Receive 1010 -> {}");
  EXPECT_EQ(lines[1].level, LogLevel::Warning);
  EXPECT_EQ(lines[2].category, "NET");
}

TEST(LogTest, MemorySinkKeepsTheLastLines) {
  MemoryLogSink sink(2);
  // Writing 0 to 4 with room for two pushes out 0, 1 and 2.
  for (int i = 0; i < 5; ++i) sink.Write({LogLevel::Info, "", std::to_string(i)});
  auto lines = sink.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "3");
  EXPECT_EQ(lines[1].text, "4");
}

TEST(LogTest, WritesFromManyThreadsArriveWhole) {
  // Room for more than the 4 x 1000 lines written, so none is dropped before counting.
  auto sink = std::make_shared<MemoryLogSink>(100000);
  Log::ClearSinks();
  Log::AddSink(sink);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 1000; ++i) Log::Info("thread {} line {}", t, i);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(sink->Count("line"), 4000);
}

TEST(LogTest, DataFolderIsCreatedAndAnUnwritableOneIsRefused) {
  // The process id keeps test runs at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("pawarena-log-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  auto sink = std::make_shared<MemoryLogSink>();
  Log::ClearSinks();
  Log::AddSink(sink);
  ASSERT_TRUE(Application::SetDataPath(dir / "nested"));
  ASSERT_TRUE(Application::StartFileLog());
  Log::Info("into the file");
  // Nothing closes the log before this read, so the line must already have reached the file.
  std::ifstream in(dir / "nested" / "log.txt");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("into the file"), std::string::npos);

  // A path below a regular file can never be created.
  std::ofstream(dir / "plain-file") << "x";
  EXPECT_FALSE(Application::SetDataPath(dir / "plain-file" / "data"));
  EXPECT_TRUE(sink->Contains("cannot be created"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine
