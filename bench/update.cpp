// The content update against curl + unzip on the same 50 MB archive from the same local
// server, the update page's frames and peak memory while a real update of that archive runs,
// and the start-up check of the shipped bundles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "client/app/local_http_server.h"
#include "client/content/content_commit.h"
#include "client/content/content_components.h"
#include "client/content/content_signature.h"
#include "client/content/http_downloader.h"
#include "client/content/installed_content.h"
#include "client/content/ko_asset_helper.h"
#include "client/content/ko_asset_updator.h"
#include "client/content/ko_bundle_version.h"
#include "client/content/md5.h"
#include "client/content/sha256.h"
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

// Times the content update on a generated archive and the start-up check on the packaged bundles.
// A Fixture, built on first use and shared by the first two benchmarks, makes 66 files of 1 MB,
// zips them and serves the zip from memory. The step benchmark runs the updater's calls and then
// curl with unzip on the same URL. The page benchmark adds a signed manifest to that server and
// runs engine frames until the new version is in place. The start-up check uses a folder of its
// own.
constexpr int kFiles = 66;
constexpr std::size_t kFileBytes = 1 << 20;

// The archive handler keeps `this`, so the object must stay where it was built and `archive` must
// not change once it is served. `server` is declared after `archive` and is therefore destroyed
// before it.
struct Fixture {
  fs::path dir;
  std::string archive;  // the bytes served
  std::vector<std::pair<std::string, std::string>> files;
  app::testing::LocalHttpServer server;
  // Lists no bundles, so against it each of the 66 files in `next` is new.
  content::KoBundleVersion installed;
  content::KoBundleVersion next;  // names every file, and the archive

  Fixture() {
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
        // The first 786432 of 1048576 bytes are noise; the text after them repeats every 14
        // characters. The generator's seed is fixed, so runs pack the same data and can be
        // compared.
        bytes[j] = j < kFileBytes * 3 / 4 ? static_cast<char>(random()) : static_cast<char>("pawarena view "[j % 14]);
      }
      const std::string name = "bundle" + std::to_string(i);
      writer->AddBytes(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
      files.emplace_back(name, std::move(bytes));
    }
    // A zip's directory stands at its end, so the file must be closed before it is read back.
    writer->Close();
    std::ifstream in(dir / "content.zip", std::ios::binary);
    archive.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Served from the one copy, so the memory figures are the client's.
    server.Get("/Android/1.0.2.zip", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(archive.size(), "application/zip",
                               [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                 // Sends at most 1 MB a call; the library calls again with a
                                 // higher offset until the announced size is reached.
                                 return sink.write(archive.data() + offset, std::min<size_t>(length, 1 << 20));
                               });
    });
    installed.version = "1.0.1";
    installed.hotfix_url = server.Url("/Android/");
    // Copied first so the download address carries over; the version and the lists are then set on
    // the copy.
    next = installed;
    next.version = "1.0.2";
    for (const auto& [name, bytes] : files) {
      // Size and MD5 are of the unpacked file, while the archive entry below has the size and
      // SHA-256 of the zip as served.
      next.bundles[name] =
          content::BundleFileInfo{name, static_cast<std::int64_t>(bytes.size()),
                                  content::Md5Hex(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))};
    }
    next.archives["1.0.2"] =
        content::ArchiveInfo{"1.0.2.zip", static_cast<std::int64_t>(archive.size()), content::Sha256::Of(archive)};
  }
  ~Fixture() { fs::remove_all(dir); }
};

// Static, so the files are generated and zipped once, by the first benchmark that asks.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// A figure of /proc/self/status in MB ("VmRSS:", "VmHWM:").
double ResidentMB(const std::string& field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    // The kernel gives these values in kB: "VmRSS: 204800 kB" returns 200. atof skips the blanks
    // and stops at the unit. A field that is not found gives 0.
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + field.size()) / 1024;
  }
  return 0;
}

// The peak resident size starts again from the current one.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Wall-clock time, so waiting for the socket or for a child process counts.
double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One step of the updater (the signed manifest checked, the archive streamed to a file and its
// SHA-256 compared, then its listed bundles unpacked) against curl + unzip.
void BM_UpdateStepVsCurlUnzip(benchmark::State& state) {
  Fixture& f = Shared();
  const std::string url = f.server.Url("/Android/1.0.2.zip");
  const auto keys = content::ContentSignature::Generate();
  const std::string manifestText = f.next.ToJson();
  // The signature is over this exact text, so the same string must be passed to Verify; writing
  // the JSON out anew could change it.
  const std::string signature = *content::ContentSignature::Sign(manifestText, keys.secretHex);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    // Both sides unpack into a folder that does not exist yet. These deletes are outside the two
    // Seconds calls, so they count in the benchmark's own time but not in ours_s or curl_unzip_s.
    fs::remove_all(f.dir / "ours");
    fs::remove_all(f.dir / "theirs");
    ours += Seconds([&] {
      auto manifest = content::KoBundleVersion::Parse(manifestText, "");
      if (!manifest || !content::ContentSignature::Verify(manifestText, signature, keys.publicHex)) {
        state.SkipWithError("the manifest does not verify");
      }
      const content::ArchiveInfo& info = manifest->archives.at("1.0.2");
      content::HttpOptions options = content::KoAssetUpdator::DefaultDownloadOptions();
      // The download may not grow past the size the signed manifest names.
      options.maxBodyBytes = static_cast<std::uint64_t>(info.size);
      auto file =
          content::HttpDownloader::DownloadToFile(url, f.dir / "ours.zip", options, [](std::int64_t, std::int64_t) {});
      // Evaluated left to right and stopped at the first failure, so nothing is unpacked unless
      // size and digest match.
      if (!file.ok || file.size != info.size || file.sha256 != info.sha256 ||
          !content::KoAssetHelper::UnzipListed(f.dir / "ours.zip", *manifest, (f.dir / "ours").string() + "/")) {
        state.SkipWithError("the update step failed");
      }
    });
    theirs += Seconds([&] {
      // With -f curl fails on an HTTP error status, and && then keeps unzip from running, so
      // either failure gives a non-zero result.
      const std::string command = "curl -sf -o '" + (f.dir / "curl.zip").string() + "' '" + url + "' && unzip -oq '" +
                                  (f.dir / "curl.zip").string() + "' -d '" + (f.dir / "theirs").string() + "'";
      if (std::system(command.c_str()) != 0) state.SkipWithError("curl + unzip failed");
    });
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_s"] = ours / n;
  state.counters["curl_unzip_s"] = theirs / n;
  // Above 1 the updater is faster: 3 s for it and 6 s for the tools gives 2.
  state.counters["speed_vs_curl_unzip"] = theirs / ours;
  state.counters["archive_MB"] = static_cast<double>(f.archive.size()) / (1 << 20);
}
BENCHMARK(BM_UpdateStepVsCurlUnzip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A whole update (server manifest, the 50 MB archive, digests, moving in) on the update page,
// every frame drawn by the headless renderer: the longest frame and the share over 1/60 s.
void BM_UpdatePageFramesDuringUpdate(benchmark::State& state) {
  Fixture& f = Shared();
  engine::Resources::SetRoot(PAWARENA_RESOURCES_DIR);
  // The view loaded below contains these components, so their types are registered before it is
  // built.
  content::RegisterContentComponents();
  engine::HeadlessRenderer renderer;
  engine::Graphics::SetRenderer(&renderer);
  const auto keys = content::ContentSignature::Generate();
  const std::string nextText = f.next.ToJson();
  // The text is captured by value because the server lives in the shared Fixture and outlasts this
  // function.
  f.server.Get("/Android/abversion", [nextText](const httplib::Request&, httplib::Response& res) {
    res.set_content(nextText, "application/json");
  });
  // Signs the same string the handler above serves, byte for byte.
  f.server.Get("/Android/abversion.sig",
               [signature = *content::ContentSignature::Sign(nextText, keys.secretHex)](
                   const httplib::Request&, httplib::Response& res) { res.set_content(signature, "text/plain"); });
  double peakGrowthMB = 0;
  double longest = 0, longestAfterFirst = 0, over = 0, frames = 0, idleLongest = 0, idleOver = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path data = f.dir / "page-data";
    // Each iteration must start with 1.0.1 installed; with the last one's files still there, 1.0.2
    // would already be in place.
    fs::remove_all(data);
    engine::Application::SetDataPath(data);
    engine::Engine::Shutdown();
    content::KoAssetHelper::streamingPath = f.dir / "page-streaming";
    content::KoAssetHelper::publisherKey = keys.publicHex;
    fs::create_directories(content::KoAssetHelper::streamingPath);
    fs::create_directories(content::KoAssetHelper::ContentFolder());
    const std::string installedText = f.installed.ToJson();
    // The temporary streams close at the end of each statement, so the files are complete before
    // the page reads them.
    std::ofstream(content::KoAssetHelper::streamingPath / "abversion") << installedText;
    std::ofstream(content::KoAssetHelper::CurVersionPath()) << installedText;
    std::ofstream(content::KoAssetHelper::CurSignaturePath())
        << *content::ContentSignature::Sign(installedText, keys.secretHex);
    const double before = ResidentMB("VmRSS:");
    // From here VmHWM counts anew, so its value at the end less `before` is the growth during this
    // update alone.
    ResetPeakMemory();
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
    while (!done && std::chrono::steady_clock::now() < deadline) {
      const double took = Seconds([] { engine::Engine::RunFrame(); });
      longest = std::max(longest, took);
      // The first frame lays out and draws the page for the first time (fonts, textures).
      if (!first) longestAfterFirst = std::max(longestAfterFirst, took);
      first = false;
      over += took > 1.0 / 60 ? 1 : 0;
      frames += 1;
      // A missing journal is also the state before the commit begins, so the new version and the
      // last file, bundle65, are required as well. Without an updater this stays false and the
      // deadline ends the loop.
      done = updator && updator->failure.empty() && updator->newVersion.version == "1.0.2" &&
             !fs::exists(content::ContentCommit::JournalPath()) &&
             fs::exists(content::KoAssetHelper::ContentFolder() / ("bundle" + std::to_string(kFiles - 1)));
      if (updator && !updator->failure.empty()) {
        state.SkipWithError(updator->failure.c_str());
        break;
      }
    }
    state.PauseTiming();
    // Keeps the larger growth of the iterations, not their sum.
    peakGrowthMB = std::max(peakGrowthMB, ResidentMB("VmHWM:") - before);
    // The same page with nothing running, for comparison: the machine's own frame cost.
    engine::Engine::Shutdown();
    // The update component is removed before the first frame, the one on which it would start an
    // update, so just the page itself is left.
    engine::GameObject::Destroy(view->Build(nullptr)->GetComponent<content::UpdateRes>());
    for (int i = 0; i < 120; ++i) {
      const double took = Seconds([] { engine::Engine::RunFrame(); });
      // Frame 0 does the first layout and is left out, which leaves 119 of the 120 frames.
      if (i > 0) idleLongest = std::max(idleLongest, took);
      idleOver += i > 0 && took > 1.0 / 60 ? 1 : 0;
    }
    state.ResumeTiming();
  }
  engine::Engine::Shutdown();
  // The renderer is a local, so the engine must let go of it before this function returns.
  engine::Graphics::SetRenderer(nullptr);
  state.counters["frames"] = frames;
  state.counters["longest_frame_ms"] = longest * 1000;
  state.counters["longest_after_first_ms"] = longestAfterFirst * 1000;
  state.counters["frames_over_16ms_pct"] = frames ? 100 * over / frames : 0;
  state.counters["idle_longest_ms"] = idleLongest * 1000;
  state.counters["peak_memory_growth_MB"] = peakGrowthMB;
  // Two iterations give 238 counted idle frames, so 3 slow ones come to about 1.3 percent.
  state.counters["idle_over_16ms_pct"] = 100 * idleOver / (119.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_UpdatePageFramesDuringUpdate)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The check at every start: each shipped bundle's size and digest against the manifest.
void BM_StartupCheckOfShippedContent(benchmark::State& state) {
  const fs::path data = fs::temp_directory_path() / ("pawarena-bench-check-" + std::to_string(::getpid()));
  fs::remove_all(data);
  engine::Application::SetDataPath(data);
  fs::create_directories(content::KoAssetHelper::ContentFolder());
  // Check is given just the manifest, so the bundles must already lie in the content folder. The
  // copy is made before timing starts.
  fs::copy(fs::path(PAWARENA_STREAMING_DIR) / "bundles", content::KoAssetHelper::ContentFolder(),
           fs::copy_options::recursive);
  auto manifest = content::KoAssetHelper::ReadFile(fs::path(PAWARENA_STREAMING_DIR) / "abversion");
  // An unreadable manifest and one that does not parse both end up as an empty `parsed`.
  auto parsed = manifest ? content::KoBundleVersion::Parse(*manifest, "") : std::nullopt;
  if (!parsed) {
    state.SkipWithError("no packaged manifest");
    return;
  }
  std::int64_t bytes = 0;
  // Summed from the manifest's sizes, not from the files on disk.
  for (const auto& [_, info] : parsed->bundles) bytes += info.size;
  for (auto _ : state) {
    // Check returns a reason when something does not match and nothing when the content is in
    // order.
    if (auto why = content::InstalledContent::Check(*parsed)) state.SkipWithError(why->c_str());
  }
  state.counters["bundles"] = static_cast<double>(parsed->bundles.size());
  state.counters["bundle_MB"] = static_cast<double>(bytes) / (1 << 20);
  fs::remove_all(data);
}
BENCHMARK(BM_StartupCheckOfShippedContent)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
