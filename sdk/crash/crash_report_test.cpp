/*
 * Checks the reports by reading the files they leave behind. The two crash tests run the fatal
 * part in a child process, where the handlers are installed and the process dies, and the parent
 * then searches the child's report. The others call CrashReport in the test process itself. Every
 * test first points the engine at a fresh data folder, since reports and "reported.log" land below
 * it.
 */
#include "sdk/crash/crash_report.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/core/application.h"

namespace sdk::crash {
namespace {

// The process id keeps parallel runs apart. Set before the death statement, so the forked child
// writes where the parent looks.
std::filesystem::path FreshDataFolder(const char* name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("pawarena-crash-" + std::string(name) + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  EXPECT_TRUE(engine::Application::SetDataPath(dir));
  return dir;
}

std::string ReadOnlyReport(const std::filesystem::path& folder) {
  std::string found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // Matches only at the start of the name, which skips "reported.log". With no report the result
    // is empty and the caller's search fails.
    if (entry.path().filename().string().rfind("crash-", 0) != 0) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    found += text.str();
  }
  return found;
}

void StartLikeTheBoot() {
  CrashReport::SetDebugMode(false);
  // A failure returns from this helper only, leaving the handlers uninstalled.
  ASSERT_TRUE(CrashReport::Init("0a1b2c3d4e"));
  CrashReport::EnableExceptionHandler();
  CrashReport::SetSceneTag(3450);
  CrashReport::SetReportLevel(engine::LogLevel::Error);
}

TEST(CrashReport, RefusesAnApplicationIdOfTheWrongForm) {
  FreshDataFolder("id");
  // In turn: empty, capitals, nine characters, twelve, and ten with a letter beyond f.
  for (const char* id : {"", "0A1B2C3D4E", "0a1b2c3d4", "0a1b2c3d4eff", "0a1b2c3d4g"}) {
    EXPECT_FALSE(CrashReport::Init(id)) << id;
  }
  // Holds only if no earlier test in this process initialised the service, as a refused id does
  // not clear the flag.
  EXPECT_FALSE(CrashReport::isInitialised());
}

TEST(CrashReportDeathTest, UncaughtExceptionWritesAReportAndEnds) {
  auto dir = FreshDataFolder("exception");
  EXPECT_DEATH(
      {
        StartLikeTheBoot();
        engine::Log::Info("the line before the crash");
        // Off the test's own thread, which would catch it.
        std::thread([] { throw std::runtime_error("table file cut short"); }).join();
      },
      "");
  std::string report = ReadOnlyReport(dir / "crash");
  EXPECT_NE(report.find("reason: uncaught exception: table file cut short"), std::string::npos) << report;
  EXPECT_NE(report.find("scene: 3450"), std::string::npos);
  EXPECT_NE(report.find("stack:\n"), std::string::npos);
  EXPECT_NE(report.find("[info] the line before the crash"), std::string::npos) << report;
}

TEST(CrashReportDeathTest, FatalSignalWritesAReportAndEnds) {
  auto dir = FreshDataFolder("signal");
  // Requires death by SIGSEGV itself, which shows that the handler raises the signal again rather
  // than exiting.
  EXPECT_EXIT(
      {
        StartLikeTheBoot();
        std::raise(SIGSEGV);
      },
      testing::KilledBySignal(SIGSEGV), "");
  EXPECT_NE(ReadOnlyReport(dir / "crash").find("reason: fatal signal SIGSEGV"), std::string::npos);
}

// Uses the C library's calendar, an independent check on the arithmetic in ToUtc.
std::string UtcText(std::time_t when, const char* format) {
  std::tm utc{};
  gmtime_r(&when, &utc);
  char text[32];
  std::strftime(text, sizeof text, format, &utc);
  return text;
}

TEST(CrashReport, AReportNamesItsTimeAppVersionSceneAndReason) {
  FreshDataFolder("header");
  engine::Application::SetVersion("9.8.7");
  StartLikeTheBoot();
  const std::time_t before = std::time(nullptr);
  const auto path = CrashReport::WriteReport("a reason given by hand");
  const std::time_t after = std::time(nullptr);
  ASSERT_FALSE(path.empty());
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string report = text.str();
  bool timeMatches = false;
  // The clock may tick during the write, so each second from before to after is tried. File name
  // and header must match the same one, as both come from a single reading.
  for (std::time_t t = before; t <= after; ++t) {
    const std::string name = "crash-" + UtcText(t, "%Y%m%d-%H%M%S") + "-" + std::to_string(::getpid()) + ".txt";
    if (path.filename() == name && report.rfind("time: " + UtcText(t, "%Y-%m-%dT%H:%M:%SZ") + "\n", 0) == 0) {
      timeMatches = true;
    }
  }
  EXPECT_TRUE(timeMatches) << path << "\n" << report;
  EXPECT_NE(report.find("\napp: 0a1b2c3d4e\nversion: 9.8.7\nscene: 3450\nreason: a reason given by hand\n"),
            std::string::npos)
      << report;
}

TEST(CrashReport, KeepsLinesAtTheReportLevel) {
  auto dir = FreshDataFolder("level");
  StartLikeTheBoot();
  engine::Log::Info("plain line");
  engine::Log::Warning("warning line");
  engine::Log::Error("error line");
  std::ifstream in(dir / "crash" / "reported.log");
  std::stringstream text;
  text << in.rdbuf();
  // Comparing the whole text also proves that the info and warning lines stayed out.
  EXPECT_EQ(text.str(), "[error] error line\n");
}

}  // namespace
}  // namespace sdk::crash
