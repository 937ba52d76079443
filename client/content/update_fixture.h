/*
 * Sets up a whole content update for tests: a local HTTP server, a publisher that signs manifests,
 * and a temporary folder for packaged and installed content. A test lays down the local state,
 * publishes a version on the server, then runs the updater by pumping engine frames until it
 * reports an outcome, and reads back the files that landed. The paths, publisher key and server
 * address are static settings, so the fixture points them at its own objects before any updater is
 * made.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/app/local_http_server.h"
#include "client/content/content_signature.h"
#include "client/content/ko_asset_helper.h"
#include "client/content/ko_asset_updator.h"
#include "client/content/md5.h"
#include "client/content/sha256.h"
#include "client/content/test_archives.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/testing/temp_dir.h"

namespace content::testing {

using Files = std::vector<std::pair<std::string, std::string>>;

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs an update to its end: "complete", "failed", or empty when neither came in 30 s.
inline std::string RunToEnd(KoAssetUpdator* updator) {
  std::string outcome;
  // Both callbacks are set before the check starts, so an outcome reported straight from that call
  // is not lost.
  updator->onComplete = [&] { outcome = "complete"; };
  updator->onFieled = [&] { outcome = "failed"; };
  updator->CheckUpdator();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (outcome.empty() && std::chrono::steady_clock::now() < deadline) {
    engine::Engine::RunFrame();
    std::this_thread::yield();
  }
  // The callbacks refer to the local `outcome`, so they must be gone before this function returns;
  // the updater lives on.
  updator->onComplete = nullptr;
  updator->onFieled = nullptr;
  return outcome;
}

inline KoAssetUpdator* NewUpdator() {
  auto* updator = engine::GameObject::Create("update")->AddComponent<KoAssetUpdator>();
  // A stalled transfer has to be given up well inside the 30 s that `RunToEnd` waits.
  updator->download.stallTimeoutMs = 500;
  return updator;
}

// A content server with scripted answers under "/Android/", recording what was asked.
class ContentServer {
 public:
  void Serve(const std::string& file, std::string body, int status = 200) {
    // The name and body are captured by value because the handler outlives this call; it also
    // holds `this`, so the server object must stay where it is.
    local_.Get("/Android/" + file, [this, file, body, status](const httplib::Request&, httplib::Response& res) {
      {
        // Handlers run on the HTTP server's threads while the test reads the list from its own,
        // hence the lock here and the copy in `requested`.
        std::lock_guard lock(mutex_);
        requested_.push_back(file);
      }
      res.status = status;
      res.set_content(body, "application/octet-stream");
    });
  }
  // The request is still recorded, so a test can see that a missing file was asked for.
  void Missing(const std::string& file) { Serve(file, "", 404); }
  std::vector<std::string> requested() {
    std::lock_guard lock(mutex_);
    return requested_;
  }
  std::string base() const { return local_.Url("/Android/"); }
  app::testing::LocalHttpServer& local() { return local_; }

 private:
  app::testing::LocalHttpServer local_;
  std::mutex mutex_;
  std::vector<std::string> requested_;
};

// A manifest of `version` whose bundles are the given files.
inline KoBundleVersion ManifestOf(const std::string& version, const Files& files, const std::string& hotfixUrl) {
  KoBundleVersion m;
  m.version = version;
  m.hotfix_url = hotfixUrl;
  for (const auto& [name, text] : files) {
    // Size and MD5 come from the same bytes, so the entry matches the file unless a test alters
    // one of them.
    m.bundles[name] = BundleFileInfo{name, static_cast<std::int64_t>(text.size()),
                                     Md5Hex(std::vector<std::uint8_t>(text.begin(), text.end()))};
  }
  return m;
}

// The publisher: serves a manifest naming the given archives by size and SHA-256 (entries it
// already names are kept as they are), the archives, and the manifest's signature.
struct Publisher {
  ContentSignature::KeyPair keys = ContentSignature::Generate();

  std::string Sign(const std::string& text) const { return *ContentSignature::Sign(text, keys.secretHex); }
  // Returns the manifest text served.
  std::string Serve(ContentServer& server, KoBundleVersion manifest,
                    const std::map<std::string, std::string>& archives = {}) const {
    for (const auto& [version, bytes] : archives) {
      // Keeping an existing entry lets a test announce a size or hash that differs from the bytes
      // served below.
      manifest.archives.try_emplace(
          version, ArchiveInfo{version + ".zip", static_cast<std::int64_t>(bytes.size()), Sha256::Of(bytes)});
      server.Serve(version + ".zip", bytes);
    }
    // The text is built once, and the same string is served and signed, since a signature holds
    // only for the exact bytes.
    const std::string text = manifest.ToJson();
    server.Serve("abversion", text);
    server.Serve("abversion.sig", Sign(text));
    return text;
  }
};

class UpdateFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Engine state left by an earlier test is dropped before the new paths are set.
    engine::Engine::Shutdown();
    engine::Application::SetDataPath(dir_.path() / "data");
    KoAssetHelper::streamingPath = dir_.path() / "streaming";
    KoAssetHelper::publisherKey = publisher_.keys.publicHex;
    // The configured content server is this one.
    KoAssetHelper::hotfix_url = server_.local().Url("/");
    std::filesystem::create_directories(KoAssetHelper::streamingPath);
  }
  // The updater's progress callback holds this fixture, so the engine goes down while the members
  // still exist.
  void TearDown() override { engine::Engine::Shutdown(); }

  KoBundleVersion Manifest(const std::string& version, const Files& files) {
    return ManifestOf(version, files, server_.base());
  }
  void Package(const std::string& version, const Files& files) {
    // Packaged content is a manifest and one archive named after the version, with no signature
    // beside it.
    dir_.Write("streaming/abversion", Manifest(version, files).ToJson());
    dir_.Write("streaming/" + version + ".zip", ZipBytes(dir_.path() / "scratch", files));
  }
  // Content recorded by an update signed by the publisher.
  void Installed(const std::string& version, const Files& files) {
    const std::string text = Manifest(version, files).ToJson();
    dir_.Write("data/content/abversion", text);
    dir_.Write("data/content/abversion.sig", publisher_.Sign(text));
    // Installed bundles lie as loose files next to the manifest, not in an archive.
    for (const auto& [name, bytes] : files) dir_.Write("data/content/" + name, bytes);
  }
  std::string Zip(const Files& files) { return ZipBytes(dir_.path() / "scratch", files); }
  // The server's manifest of `version` and the archives of its steps; returns the manifest text.
  std::string Publish(const std::string& version, const Files& files,
                      const std::map<std::string, Files>& archives = {}) {
    std::map<std::string, std::string> bytes;
    for (const auto& [step, entries] : archives) bytes[step] = Zip(entries);
    // `files` describes the complete version, while each archive holds just the entries given for
    // its own step.
    return publisher_.Serve(server_, Manifest(version, files), bytes);
  }

  // Runs the update to its end; "complete" or "failed".
  std::string Run() {
    // The updater is made on the first run and reused by later ones, so a second `Run` continues
    // with the same object and `texts_` keeps growing.
    if (!updator_) {
      updator_ = NewUpdator();
      updator_->onProgress = [this](ProgressEventArgsEx& args) { texts_.push_back(args.Text); };
    }
    return RunToEnd(updator_);
  }
  std::string Content(const std::string& name) { return Read(dir_.path() / "data" / "content" / name); }

  engine::testing::TempDir dir_;
  ContentServer server_;
  Publisher publisher_;
  KoAssetUpdator* updator_ = nullptr;
  std::vector<std::string> texts_;
};

}  // namespace content::testing
