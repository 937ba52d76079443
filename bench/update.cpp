// The content update against curl + unzip on the same 50 MB archive from the same local
// server, and the update page's frames while a real update of that archive runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "client/app/local_http_server.h"
#include "client/content/content_components.h"
#include "client/content/http_downloader.h"
#include "client/content/ko_asset_helper.h"
#include "client/content/ko_asset_updator.h"
#include "client/content/ko_bundle_version.h"
#include "client/content/md5.h"
#include "client/content/update_res.h"
#include "engine/backend/headless/headless_renderer.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/graphics.h"
#include "engine/resources/resources.h"
#include "engine/resources/zip_archive.h"
#include "engine/view/view_asset.h"

namespace {

namespace fs = std::filesystem;

// Measures a content update served over local HTTP, first as a bare download and unpack against
// command line tools, then as a full update running behind the update page. A shared Fixture makes
// the archive once, keeps it in memory and serves it to both benchmarks. The second benchmark adds
// a server manifest describing the same files, runs frames until the new version is in place, and
// then runs the idle page as a baseline. The results are given as counters computed from separate
// clocks.
constexpr int kFiles = 66;
constexpr std::size_t kFileBytes = 1 << 20;

struct Fixture {
  fs::path dir;
  std::string archive;  // the bytes served
  // Unpacked contents by name, kept for the sizes and digests in the manifest.
  std::vector<std::pair<std::string, std::string>> files;
  // Declared last, so it is destroyed first, while the archive its handler reads still exists.
  app::testing::LocalHttpServer server;

  Fixture() {
    // The process id keeps two runs at the same time out of each other's files.
    dir = fs::temp_directory_path() / ("pawarena-bench-update-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Three quarters noise (as pictures are), the rest repeating text (as views and tables
    // are): about 50 MB stored.
    std::mt19937 random(7);
    auto writer = engine::ZipWriter::Create(dir / "content.zip");
    for (int i = 0; i < kFiles; ++i) {
      std::string bytes(kFileBytes, '\0');
      for (std::size_t j = 0; j < kFileBytes; ++j) {
        // The first 786,432 bytes of each file are random and hardly compress; the other 262,144
        // repeat a 14-character string. With 66 files the noise alone comes to 49.5 MB. The
        // remainder by 14 never reaches the string's terminator.
        bytes[j] = j < kFileBytes * 3 / 4 ? static_cast<char>(random()) : static_cast<char>("pawarena view "[j % 14]);
      }
      const std::string name = "bundle" + std::to_string(i);
      writer->AddBytes(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
      files.emplace_back(name, std::move(bytes));
    }
    // Must come before the file is read back, as a zip's directory is written at its end.
    writer->Close();
    std::ifstream in(dir / "content.zip", std::ios::binary);
    archive.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    server.Get("/Android/1.0.2.zip", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(archive, "application/zip");
    });
  }
  ~Fixture() { fs::remove_all(dir); }
};

Fixture& Shared() {
  // Built on the first call, which both benchmarks make before their loops. The handler captures
  // the fixture's address, so it has to stay in one place.
  static Fixture fixture;
  return fixture;
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Download into memory and unpack, as one step of the updater does, against curl + unzip.
void BM_UpdateStepVsCurlUnzip(benchmark::State& state) {
  Fixture& f = Shared();
  const std::string url = f.server.Url("/Android/1.0.2.zip");
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    // Both targets are emptied outside the two measured blocks, so neither side pays for deleting
    // or overwriting old files in its counter.
    fs::remove_all(f.dir / "ours");
    fs::remove_all(f.dir / "theirs");
    ours += Seconds([&] {
      content::ProgressEventArgsEx args;
      bool ok = false;
      args.onProgress = [](content::ProgressEventArgsEx&) {};
      args.onComplete = [&](std::vector<std::uint8_t> body) {
        // Moved into shared ownership rather than copied, as a copy of about 50 MB would count
        // against the updater.
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(body));
        ok = content::KoAssetHelper::Unzip(bytes, (f.dir / "ours").string() + "/");
      };
      content::HttpDownloader::Download(url, args);
      // Read as soon as Download returns, so this relies on onComplete having been called by then.
      if (!ok) state.SkipWithError("the update step failed");
    });
    theirs += Seconds([&] {
      // The -f flag turns an HTTP error into a failing exit code, and && then skips unzip, so the
      // status covers both steps. Unlike the updater's step, this one puts the archive on disk
      // first.
      const std::string command = "curl -sf -o '" + (f.dir / "curl.zip").string() + "' '" + url + "' && unzip -oq '" +
                                  (f.dir / "curl.zip").string() + "' -d '" + (f.dir / "theirs").string() + "'";
      if (std::system(command.c_str()) != 0) state.SkipWithError("curl + unzip failed");
    });
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_s"] = ours / n;
  state.counters["curl_unzip_s"] = theirs / n;
  // Above 1 means the updater is faster: 1.5 s for the tools against 1.0 s gives 1.5.
  state.counters["speed_vs_curl_unzip"] = theirs / ours;
  state.counters["archive_MB"] = static_cast<double>(f.archive.size()) / (1 << 20);
}
// Real time is used because the work of child processes and server threads does not show in this
// thread's CPU time.
BENCHMARK(BM_UpdateStepVsCurlUnzip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A whole update (server manifest, the 50 MB archive, digests, moving in) on the update page,
// every frame drawn by the headless renderer: the longest frame and the share over 1/60 s.
void BM_UpdatePageFramesDuringUpdate(benchmark::State& state) {
  Fixture& f = Shared();
  engine::Resources::SetRoot(PAWARENA_RESOURCES_DIR);
  content::RegisterContentComponents();
  engine::HeadlessRenderer renderer;
  engine::Graphics::SetRenderer(&renderer);
  content::KoBundleVersion installed;
  installed.version = "1.0.1";
  // The archive and the new manifest are both served under this address.
  installed.hotfix_url = f.server.Url("/Android/");
  content::KoBundleVersion next = installed;
  next.version = "1.0.2";
  for (const auto& [name, bytes] : f.files) {
    // Size and digest describe the unpacked file, not its compressed form in the archive.
    next.bundles[name] =
        content::BundleFileInfo{name, static_cast<std::int64_t>(bytes.size()),
                                content::Md5Hex(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))};
  }
  // The handler owns the JSON text, since the shared server outlives this function and its local
  // manifests.
  f.server.Get("/Android/abversion", [json = next.ToJson()](const httplib::Request&, httplib::Response& res) {
    res.set_content(json, "application/json");
  });
  double longest = 0, longestAfterFirst = 0, over = 0, frames = 0, idleLongest = 0, idleOver = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path data = f.dir / "page-data";
    // Every iteration begins with no bundles from the one before, so a full update has to run
    // again.
    fs::remove_all(data);
    engine::Application::SetDataPath(data);
    content::KoAssetHelper::streamingPath = f.dir / "page-streaming";
    fs::create_directories(content::KoAssetHelper::streamingPath);
    std::ofstream(content::KoAssetHelper::streamingPath / "abversion") << installed.ToJson();
    std::ofstream(data / "abversion") << installed.ToJson();
    engine::Engine::Shutdown();
    auto view = engine::Resources::Load<engine::ViewAsset>("UI/update_res");
    if (!view) {
      state.SkipWithError("no UI/update_res");
      return;
    }
    engine::GameObject* page = view->Build(nullptr);
    auto* updator = page->GetComponent<content::KoAssetUpdator>();
    bool done = false;
    state.ResumeTiming();
    // The page starts the update on its first frame; its callbacks replace these, so the
    // manifest written at the end tells when it finished.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool first = true;
    // The deadline ends the wait if an update stalls, instead of running frames forever.
    while (!done && std::chrono::steady_clock::now() < deadline) {
      const double took = Seconds([] { engine::Engine::RunFrame(); });
      longest = std::max(longest, took);
      // The first frame lays out and draws the page for the first time (fonts, textures).
      if (!first) longestAfterFirst = std::max(longestAfterFirst, took);
      first = false;
      over += took > 1.0 / 60 ? 1 : 0;
      frames += 1;
      // Finished means all of these at once: no failure, the new version known, the journal gone
      // and the last file, bundle65, in its place. The version alone could match before the files
      // have been moved.
      done = updator && updator->failure.empty() && updator->newVersion.version == "1.0.2" &&
             !fs::exists(data / content::KoAssetUpdator::kJournal) &&
             fs::exists(data / ("bundle" + std::to_string(kFiles - 1)));
      if (updator && !updator->failure.empty()) {
        state.SkipWithError(updator->failure.c_str());
        break;
      }
    }
    state.PauseTiming();
    // The same page with nothing running, for comparison: the machine's own frame cost.
    engine::Engine::Shutdown();
    // Removed before any frame runs, because the page would otherwise start an update on its first
    // frame.
    engine::GameObject::Destroy(view->Build(nullptr)->GetComponent<content::UpdateRes>());
    for (int i = 0; i < 120; ++i) {
      const double took = Seconds([] { engine::Engine::RunFrame(); });
      // Frame 0 is left out, as it carries the first layout and drawing.
      if (i > 0) idleLongest = std::max(idleLongest, took);
      idleOver += i > 0 && took > 1.0 / 60 ? 1 : 0;
    }
    state.ResumeTiming();
  }
  engine::Engine::Shutdown();
  engine::Graphics::SetRenderer(nullptr);
  state.counters["frames"] = frames;
  state.counters["longest_frame_ms"] = longest * 1000;
  state.counters["longest_after_first_ms"] = longestAfterFirst * 1000;
  // Share of slow frames in percent: 3 of 600 give 0.5. With no frames it reports 0 instead of
  // dividing by zero.
  state.counters["frames_over_16ms_pct"] = frames ? 100 * over / frames : 0;
  state.counters["idle_longest_ms"] = idleLongest * 1000;
  // 119 is the 120 idle frames less the skipped first one, multiplied by the number of iterations.
  state.counters["idle_over_16ms_pct"] = 100 * idleOver / (119.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_UpdatePageFramesDuringUpdate)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
