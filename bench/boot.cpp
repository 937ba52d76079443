// The boot's cost: from process start to the opening of the login page, headless against a
// local HTTP server, consent already stored; and the resident memory at that moment.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/client_process.h"
#include "engine/core/application.h"
#include "engine/settings/settings_store.h"

namespace {

struct Start {
  double seconds = 0;
  long rssKiB = 0;
};

// One start of the client, until its boot opens the login page.
Start BootOnce(const bench::ConfigServer& server, const std::filesystem::path& dataDir) {
  bench::ClientProcess client(
      {"--headless", "--data-dir", dataDir.string(), "--config-url", server.Url(), "--hotfix-url", server.HotfixUrl()});
  auto opened = client.WaitFor("boot: opening game.game_login");
  if (!opened) return {};
  return {std::chrono::duration<double>(*opened - client.started()).count(), bench::ResidentKiB(client.pid())};
}

void BM_BootToLogin(benchmark::State& state) {
  bench::ConfigServer server;
  auto dataDir = std::filesystem::temp_directory_path() / ("pawarena-bench-boot-" + std::to_string(getpid()));
  std::filesystem::remove_all(dataDir);
  engine::Application::SetDataPath(dataDir);
  engine::SettingsStore::SetInt("isready", 1);
  for (auto _ : state) {
    Start start = BootOnce(server, dataDir);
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
