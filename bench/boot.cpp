// The boot's cost: from process start to the opening of the login page, headless against a
// local HTTP server, consent already stored; and the resident memory at that moment. Two starts:
// with the content installed and the server's manifest unchanged (the everyday start), and the
// first start, which unpacks the packaged content into an empty data folder.
#include <benchmark/benchmark.h>

#include <algorithm>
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

// A data folder holding only the stored consent.
void FreshDataFolder(const std::filesystem::path& dataDir) {
  std::filesystem::remove_all(dataDir);
  engine::Application::SetDataPath(dataDir);
  engine::SettingsStore::SetInt("isready", 1);
}

// Argument: 1 for the first start (a fresh data folder each time), 0 with the content installed
// by a start before the measured ones.
void BM_BootToLogin(benchmark::State& state) {
  const bool first = state.range(0) == 1;
  bench::ConfigServer server;
  auto dataDir = std::filesystem::temp_directory_path() / ("pawarena-bench-boot-" + std::to_string(getpid()));
  FreshDataFolder(dataDir);
  if (!first && BootOnce(server, dataDir).seconds == 0) {
    state.SkipWithError("the client did not reach the login page");
    return;
  }
  for (auto _ : state) {
    if (first) FreshDataFolder(dataDir);
    Start start = BootOnce(server, dataDir);
    if (start.seconds == 0) {
      state.SkipWithError("the client did not reach the login page");
      break;
    }
    state.SetIterationTime(start.seconds);
    state.counters["rss_MB"] = static_cast<double>(start.rssKiB) / 1024.0;
  }
  state.SetLabel(first ? "first start, unpacking" : "content installed, manifest unchanged");
  std::filesystem::remove_all(dataDir);
}

BENCHMARK(BM_BootToLogin)
    ->ArgName("first")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
