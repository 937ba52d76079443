// The real client, headless, against a real HTTP server: the boot script walks through the
// privacy consent and the notice to the login page and leaves a screenshot of each page.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "client/app/local_http_server.h"

// POSIX leaves it to the program to declare this; posix_spawn hands it on so that the client
// inherits the test's environment.
extern char** environ;

namespace app {
namespace {

// Runs a command in cwd through the shell, waits for it and puts its standard output and error
// into output. Returns the exit status, or -1 if the shell could not be started or the process did
// not exit normally.
int RunClient(const std::vector<std::string>& args, const std::filesystem::path& cwd, std::string& output) {
  const auto logFile = cwd / "client-output.txt";
  std::vector<std::string> full = {"/bin/sh", "-c", ""};
  // With exec the client replaces the shell, so the status collected below is the client's own,
  // including an end by signal.
  std::string command = "cd '" + cwd.string() + "' && exec";
  // Single quotes keep spaces and most special characters literal; an argument must not itself
  // contain a single quote.
  for (const auto& a : args) command += " '" + a + "'";
  // The redirection truncates the file, so each run's output holds nothing of the run before.
  command += " > '" + logFile.string() + "' 2>&1";
  full[2] = command;
  // The pointers refer into the strings of full, which must stay unchanged from here until the
  // spawn; the list ends in null as exec requires.
  std::vector<char*> argv;
  for (auto& a : full) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(logFile);
  std::stringstream text;
  text << in.rdbuf();
  output = text.str();
  // A process ended by a signal has no exit status and is reported as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The content server's manifest and its signature: the packaged version, so the update page
// has nothing to fetch.
void ServeContent(testing::LocalHttpServer& http) {
  for (const std::string file : {"abversion", "abversion.sig"}) {
    std::ifstream in(std::filesystem::path(PAWARENA_STREAMING_DIR) / file);
    std::stringstream text;
    text << in.rdbuf();
    http.Get("/content/Android/" + file, [text = text.str()](const httplib::Request&, httplib::Response& res) {
      res.set_content(text, "application/json");
    });
  }
}

// Plays the whole first start by script, then starts again on the same data folder to show that
// the consent lasts.
TEST(BootScript, ConsentNoticeAndLoginWithAScreenshotOfEachPage) {
  testing::LocalHttpServer http;
  ServeContent(http);
  // Built in the same form as the boot's own key, platform, underscore, version, so that the
  // client finds its entry.
  const std::string key = std::string(PAWARENA_PLATFORM_TAG) + "_" + PAWARENA_VERSION;
  const std::string body = "{\"" + key + "\": {\"appVersion\": \"" + PAWARENA_VERSION +
                           "\", \"notice\": \"欢迎来到萌宠竞技场！本周末双倍积分。\"}}";
  http.Get("/ServerConfig.json",
           [body](const httplib::Request&, httplib::Response& res) { res.set_content(body, "application/json"); });
  // The process id keeps test processes running at the same time out of each other's folders.
  auto dir = std::filesystem::temp_directory_path() / ("pawarena-boot-script-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);

  std::string output;
  // A fixed step of 0.016 s lets the frames run as fast as possible without changing how much game
  // time each one covers.
  int status = RunClient(
      {PAWARENA_CLIENT, "--headless", "--fixed-dt", "0.016", "--data-dir", dir.string(), "--config-url",
       http.Url("/ServerConfig.json"), "--hotfix-url", http.Url("/content/"), "--script", PAWARENA_BOOT_SCRIPT},
      dir, output);
  // The client's output is attached to the checks, as a failure in another process is hard to
  // trace without it.
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("OnYes"), std::string::npos) << output;
  EXPECT_NE(output.find("显示公告"), std::string::npos) << output;
  for (const char* shot : {"privacy_panel.png", "privacy_text.png", "notice_panel.png", "game_login.png"}) {
    // A missing file makes file_size throw, which fails the test just as an empty one does.
    EXPECT_GT(std::filesystem::file_size(dir / shot), 0u) << shot;
  }
  std::ifstream settings(dir / "settings.json");
  std::stringstream stored;
  stored << settings.rdbuf();
  // Only the presence of the key is checked here; the second start below shows that its value
  // works.
  EXPECT_NE(stored.str().find("\"isready\""), std::string::npos) << stored.str();

  // The next start has the consent: no privacy page, straight to the notice.
  std::ofstream(dir / "again.script") << "wait-for ui.notice:bg/btn_back 60\n"
                                         "expect-inactive ui.privacy_panel:alert\n";
  // The same data folder as before is what carries the consent over.
  status = RunClient({PAWARENA_CLIENT, "--headless", "--fixed-dt", "0.016", "--data-dir", dir.string(), "--config-url",
                      http.Url("/ServerConfig.json"), "--hotfix-url", http.Url("/content/"), "--script",
                      (dir / "again.script").string()},
                     dir, output);
  EXPECT_EQ(status, 0) << output;
  // The consent button's log line must be absent: nobody was asked this time.
  EXPECT_EQ(output.find("OnYes"), std::string::npos) << output;
  std::filesystem::remove_all(dir);
}

// A settings file the client cannot use is named in an error line, and the client starts on the
// defaults all the same.
TEST(BootScript, UnusableSettingsFileFallsBackToTheDefaults) {
  auto dir = std::filesystem::temp_directory_path() / ("pawarena-bad-settings-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // Valid JSON with a value of the wrong type, so the file can be read but not used.
  std::ofstream(dir / "client.json") << R"({"server_port": "not a number"})";
  std::string output;
  // Without a script, the limit of two frames is what ends the run.
  const int status = RunClient({PAWARENA_CLIENT, "--headless", "--frames", "2", "--data-dir", dir.string(),
                                "--settings", (dir / "client.json").string()},
                               dir, output);
  EXPECT_EQ(status, 0) << output;
  // The log has to name the file, so that a player or maintainer can tell which one was ignored.
  EXPECT_NE(output.find("client settings: " + (dir / "client.json").string()), std::string::npos) << output;
  EXPECT_NE(output.find("using the defaults"), std::string::npos) << output;
  EXPECT_NE(output.find("started"), std::string::npos) << output;
  std::filesystem::remove_all(dir);
}

// The store diagnostics are reachable by name only from the command line; their "返回" leads
// to the game's own start, which asks a new player for consent.
TEST(BootScript, StoreDiagnosticsBackButtonLeadsToTheGamesStart) {
  testing::LocalHttpServer http;
  ServeContent(http);
  auto dir = std::filesystem::temp_directory_path() / ("pawarena-diagnostics-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The script waits for the diagnostics page, checks two button labels, goes back and then
  // expects the consent panel, which appears because this data folder is new.
  std::ofstream(dir / "back.script") << "wait-for AntiaddictionScene/_bt_back_left\n"
                                        "expect-text AntiaddictionScene/_bt_back_left 返回\n"
                                        "expect-text AntiaddictionScene/_bt_profile 获取用户信息\n"
                                        "click AntiaddictionScene/_bt_back_left\n"
                                        "wait-for ui.privacy_panel:alert/_bt_yes 10\n"
                                        "expect-inactive AntiaddictionScene\n";
  std::string output;
  const int status =
      RunClient({PAWARENA_CLIENT, "--headless", "--fixed-dt", "0.016", "--data-dir", dir.string(), "--hotfix-url",
                 http.Url("/content/"), "--scene", "store-diagnostics", "--script", (dir / "back.script").string()},
                dir, output);
  EXPECT_EQ(status, 0) << output;
  // Positions in the output stand for order in time. If the diagnostics line were absent, find
  // would give npos, the largest value, and the check would fail.
  EXPECT_LT(output.find("scene store-diagnostics loaded"), output.find("scene app loaded")) << output;
  // The first and last occurrence coincide, so the line is not repeated.
  EXPECT_EQ(output.find("scene app loaded"), output.rfind("scene app loaded")) << "loaded once: " << output;
  std::filesystem::remove_all(dir);
}

// A PNG's width and height from its header; zeros when the file is not one.
std::pair<int, int> PngSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char header[24] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return {0, 0};
  auto word = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
  return {word(16), word(20)};
}

// --window gives the headless screen a phone's shape; the screenshots have it. A size that is no
// size is refused before the game starts.
TEST(BootScript, TheWindowOptionShapesTheHeadlessScreenAndItsScreenshots) {
  struct Case {
    const char* window;
    bool starts;
    std::pair<int, int> shot;
  };
  const Case cases[] = {
      {"2340x1080", true, {2340, 1080}},
      {"1440x1080", true, {1440, 1080}},
      {"1920x", false, {}},
      {"0x1080", false, {}},
      {"2340x1080x2", false, {}},
  };
  auto dir = std::filesystem::temp_directory_path() / ("pawarena-window-" + std::to_string(::getpid()));
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "shot.script") << "shot shape.png\n";
    std::string output;
    const int status = RunClient({PAWARENA_CLIENT, "--headless", "--fixed-dt", "0.016", "--data-dir", dir.string(),
                                  "--view", "UI/engine_sample", "--window", c.window, "--script",
                                  (dir / "shot.script").string()},
                                 dir, output);
    if (!c.starts) {
      EXPECT_NE(status, 0) << c.window << ": " << output;
      EXPECT_NE(output.find("--window"), std::string::npos) << c.window << ": " << output;
      EXPECT_FALSE(std::filesystem::exists(dir / "shape.png")) << c.window;
      continue;
    }
    EXPECT_EQ(status, 0) << c.window << ": " << output;
    EXPECT_EQ(PngSize(dir / "shape.png"), c.shot) << c.window;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace app
