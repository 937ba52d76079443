// The boot's cost: from process start to the opening of the login page, headless against a
// local HTTP server, consent already stored; and the resident memory at that moment.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/core/application.h"
#include "engine/settings/settings_store.h"

extern char** environ;

namespace {

class ConfigServer {
 public:
  ConfigServer() {
    const std::string key = std::string(PAWARENA_PLATFORM_TAG) + "_" + PAWARENA_VERSION;
    body_ = "{\"" + key + "\": {\"appVersion\": \"" + PAWARENA_VERSION + "\", \"notice\": \"\"}}";
    server_.Get("/ServerConfig.json",
                [this](const httplib::Request&, httplib::Response& res) { res.set_content(body_, "application/json"); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~ConfigServer() {
    server_.stop();
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/ServerConfig.json"; }

 private:
  httplib::Server server_;
  std::string body_;
  int port_ = 0;
  std::thread thread_;
};

long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

struct Start {
  double seconds = 0;
  long rssKiB = 0;
};

// One start of the client, until its boot opens the login page.
Start BootOnce(const std::string& url, const std::filesystem::path& dataDir) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string data = dataDir.string();
  const char* argv[] = {PAWARENA_CLIENT, "--headless", "--data-dir", data.c_str(), "--config-url", url.c_str(),
                        nullptr};
  const auto begin = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, PAWARENA_CLIENT, &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return {};
  }
  Start result;
  std::string seen;
  char buffer[4096];
  while (true) {
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
    if (seen.find("boot: opening game.game_login") != std::string::npos) {
      result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      result.rssKiB = ResidentKiB(pid);
      break;
    }
  }
  kill(pid, SIGTERM);
  close(out[0]);
  waitpid(pid, nullptr, 0);
  return result;
}

void BM_BootToLogin(benchmark::State& state) {
  ConfigServer server;
  auto dataDir = std::filesystem::temp_directory_path() / ("pawarena-bench-boot-" + std::to_string(getpid()));
  std::filesystem::remove_all(dataDir);
  engine::Application::SetDataPath(dataDir);
  engine::SettingsStore::SetInt("isready", 1);
  for (auto _ : state) {
    Start start = BootOnce(server.Url(), dataDir);
    if (start.seconds == 0) {
      state.SkipWithError("the client did not reach the login page");
      break;
    }
    state.SetIterationTime(start.seconds);
    state.counters["rss_MB"] = static_cast<double>(start.rssKiB) / 1024.0;
  }
  std::filesystem::remove_all(dataDir);
}

BENCHMARK(BM_BootToLogin)
    ->Iterations(1)
    ->Repetitions(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
