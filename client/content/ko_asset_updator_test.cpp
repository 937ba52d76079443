#include "client/content/ko_asset_updator.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "client/app/local_http_server.h"
#include "client/content/ko_asset_helper.h"
#include "client/content/ko_asset_manager.h"
#include "client/content/md5.h"
#include "client/content/test_archives.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/testing/temp_dir.h"

extern char** environ;

namespace content {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs an update to its end: "complete", "failed", or empty when neither came in 30 s.
std::string RunToEnd(KoAssetUpdator* updator) {
  std::string outcome;
  updator->onComplete = [&] { outcome = "complete"; };
  updator->onFieled = [&] { outcome = "failed"; };
  updator->CheckUpdator();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (outcome.empty() && std::chrono::steady_clock::now() < deadline) {
    engine::Engine::RunFrame();
    std::this_thread::yield();
  }
  updator->onComplete = nullptr;
  updator->onFieled = nullptr;
  return outcome;
}

KoAssetUpdator* NewUpdator() {
  auto* updator = engine::GameObject::Create("update")->AddComponent<KoAssetUpdator>();
  updator->download.stallTimeoutMs = 500;
  return updator;
}

// A content server with scripted answers under "/Android/", recording what was asked.
class ContentServer {
 public:
  void Serve(const std::string& file, std::string body, int status = 200) {
    local_.Get("/Android/" + file, [this, file, body, status](const httplib::Request&, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        requested_.push_back(file);
      }
      res.status = status;
      res.set_content(body, "application/octet-stream");
    });
  }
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

class Updator : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::SetDataPath(dir_.path() / "data");
    KoAssetHelper::streamingPath = dir_.path() / "streaming";
    fs::create_directories(KoAssetHelper::streamingPath);
  }

  // A manifest of `version` whose bundles are the given files.
  KoBundleVersion Manifest(const std::string& version, const std::vector<std::pair<std::string, std::string>>& files) {
    KoBundleVersion m;
    m.version = version;
    m.hotfix_url = server_.base();
    for (const auto& [name, text] : files) {
      m.bundles[name] = BundleFileInfo{name, static_cast<std::int64_t>(text.size()),
                                       Md5Hex(std::vector<std::uint8_t>(text.begin(), text.end()))};
    }
    return m;
  }
  void Package(const std::string& version, const std::vector<std::pair<std::string, std::string>>& files) {
    dir_.Write("streaming/abversion", Manifest(version, files).ToJson());
    dir_.Write("streaming/" + version + ".zip", testing::ZipBytes(dir_.path() / "scratch", files));
  }
  void Installed(const std::string& version, const std::vector<std::pair<std::string, std::string>>& files) {
    dir_.Write("data/abversion", Manifest(version, files).ToJson());
    for (const auto& [name, text] : files) dir_.Write("data/" + name, text);
  }
  void Publish(const std::string& version, const std::vector<std::pair<std::string, std::string>>& files) {
    server_.Serve("abversion", Manifest(version, files).ToJson());
  }
  void Archive(const std::string& version, const std::vector<std::pair<std::string, std::string>>& files) {
    server_.Serve(version + ".zip", testing::ZipBytes(dir_.path() / "scratch", files));
  }

  // Runs the update to its end; "complete" or "failed".
  std::string Run() {
    if (!updator_) {
      updator_ = NewUpdator();
      updator_->onProgress = [this](ProgressEventArgsEx& args) { texts_.push_back(args.Text); };
    }
    return RunToEnd(updator_);
  }
  std::string Data(const std::string& name) { return Read(dir_.path() / "data" / name); }

  engine::testing::TempDir dir_;
  ContentServer server_;
  KoAssetUpdator* updator_ = nullptr;
  std::vector<std::string> texts_;
};

TEST_F(Updator, FirstStartUnpacksThePackageAndRecordsTheServersManifest) {
  Package("1.0.1", {{"ui", "ui v1"}, {"audio", "audio v1"}});
  Publish("1.0.1", {{"ui", "ui v1"}, {"audio", "audio v1"}});
  EXPECT_EQ(Run(), "complete");
  EXPECT_EQ(server_.requested(), std::vector<std::string>{"abversion"});
  EXPECT_EQ(Data("ui"), "ui v1");
  EXPECT_EQ(Data("audio"), "audio v1");
  EXPECT_EQ(Data("abversion"), Manifest("1.0.1", {{"ui", "ui v1"}, {"audio", "audio v1"}}).ToJson());
  // The unpacking showed its progress, the last entry below 100.
  EXPECT_NE(std::find(texts_.begin(), texts_.end(), "首次安装正在解压(50%)"), texts_.end());
  EXPECT_EQ(std::find(texts_.begin(), texts_.end(), "首次安装正在解压(100%)"), texts_.end());
  EXPECT_EQ(KoAssetManager::Instance()->bundleVersion.version, "1.0.1");
}

TEST_F(Updator, StepsVersionByVersionSkippingArchivesTheServerDoesNotHave) {
  Package("1.0.1", {{"ui", "ui v1"}});
  Installed("1.0.5", {{"ui", "ui v5"}, {"audio", "audio v5"}});
  Publish("1.0.7", {{"ui", "ui v7"}, {"audio", "audio v5"}});
  server_.Missing("1.0.6.zip");
  Archive("1.0.7", {{"ui", "ui v7"}});
  EXPECT_EQ(Run(), "complete");
  EXPECT_EQ(server_.requested(), (std::vector<std::string>{"abversion", "1.0.6.zip", "1.0.7.zip"}));
  EXPECT_EQ(Data("ui"), "ui v7");
  EXPECT_EQ(Data("audio"), "audio v5");
  EXPECT_FALSE(fs::exists(dir_.path() / "data" / KoAssetUpdator::kStagingFolder));
  // The manifest of this run stays the one selected at its start.
  EXPECT_EQ(KoAssetManager::Instance()->bundleVersion.version, "1.0.5");
}

TEST_F(Updator, OverflowingTheThirdPartStepsStraightToTheNextMinorVersion) {
  Package("1.0.1", {{"ui", "ui v1"}});
  Installed("1.0.99", {{"ui", "ui 99"}});
  Publish("1.1.1", {{"ui", "ui 111"}});
  Archive("1.1.1", {{"ui", "ui 111"}});
  EXPECT_EQ(Run(), "complete");
  EXPECT_EQ(server_.requested(), (std::vector<std::string>{"abversion", "1.1.1.zip"}));
}

TEST_F(Updator, ANewerPackageIsUnpackedAgainOverTheInstalledContent) {
  Package("1.0.8", {{"ui", "ui v8"}});
  Installed("1.0.7", {{"ui", "ui v7"}, {"extra", "kept"}});
  Publish("1.0.9", {{"ui", "ui v9"}});
  Archive("1.0.9", {{"ui", "ui v9"}});
  EXPECT_EQ(Run(), "complete");
  EXPECT_EQ(server_.requested(), (std::vector<std::string>{"abversion", "1.0.9.zip"}));
  EXPECT_EQ(Data("ui"), "ui v9");
  EXPECT_EQ(Data("extra"), "kept");
}

TEST_F(Updator, AShorterManifestReplacesALongerOneWhole) {
  Package("1.0.1", {{"ui", "u"}});
  std::vector<std::pair<std::string, std::string>> many;
  for (int i = 0; i < 50; ++i) many.emplace_back("bundle" + std::to_string(i), "x");
  Installed("1.0.1", many);
  Publish("1.0.2", {{"ui", "u2"}});
  Archive("1.0.2", {{"ui", "u2"}});
  EXPECT_EQ(Run(), "complete");
  EXPECT_EQ(Data("abversion"), Manifest("1.0.2", {{"ui", "u2"}}).ToJson());
}

// Every bad answer ends in the failure callback with the installed content and its manifest
// as they were; a retry after the server is mended completes.
TEST_F(Updator, BadAnswersFailWithTheInstalledContentUntouched) {
  const std::string bomb = testing::ZipBytes(dir_.path() / "scratch", {{"ui", std::string(64u << 20, '\0')}});
  const std::string good = testing::ZipBytes(dir_.path() / "scratch", {{"ui", "ui v3"}});
  struct Case {
    const char* name;
    std::function<void(ContentServer&)> script;
  };
  // Holds the stalled answer until the client has given up on it, rather than for a fixed time.
  std::mutex stallLock;
  std::condition_variable stallEnd;
  bool clientGaveUp = false;
  const Case cases[] = {
      {"manifest 404", [](ContentServer& s) { s.Missing("abversion"); }},
      {"manifest 500", [](ContentServer& s) { s.Serve("abversion", "", 500); }},
      {"manifest not JSON", [](ContentServer& s) { s.Serve("abversion", "<html>"); }},
      {"manifest without version", [](ContentServer& s) { s.Serve("abversion", R"({"bundles": {}})"); }},
      {"archive 500 on the second step",
       [&](ContentServer& s) {
         s.Serve("1.0.2.zip", testing::ZipBytes(dir_.path() / "scratch", {{"ui", "ui v2"}}));
         s.Serve("1.0.3.zip", "", 500);
       }},
      {"truncated archive", [&](ContentServer& s) { s.Serve("1.0.3.zip", good.substr(0, good.size() / 2)); }},
      {"archive bomb", [&](ContentServer& s) { s.Serve("1.0.3.zip", bomb); }},
      {"zip slip",
       [&](ContentServer& s) {
         s.Serve("1.0.3.zip", testing::ZipBytes(dir_.path() / "scratch", {{"../escape", "x"}}));
       }},
      {"digest mismatch",
       [&](ContentServer& s) {
         s.Serve("1.0.3.zip", testing::ZipBytes(dir_.path() / "scratch", {{"ui", "not what the manifest says"}}));
       }},
      {"stall mid-body",
       [&](ContentServer& s) {
         s.local().Get("/Android/1.0.3.zip", [&](const httplib::Request&, httplib::Response& res) {
           res.set_content_provider(100000, "application/zip", [&](size_t offset, size_t, httplib::DataSink& sink) {
             if (offset > 0) {
               std::unique_lock lock(stallLock);
               stallEnd.wait_for(lock, std::chrono::seconds(30), [&] { return clientGaveUp; });
               return false;
             }
             sink.write("PK", 2);
             return true;
           });
         });
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(stallLock);
      clientGaveUp = false;
    }
    engine::testing::TempDir run;
    engine::Application::SetDataPath(run.path() / "data");
    ContentServer server;
    KoBundleVersion installed;
    installed.version = "1.0.1";
    installed.hotfix_url = server.base();
    installed.bundles["ui"] = BundleFileInfo{"ui", 5, Md5Hex({'u', 'i', ' ', 'v', '1'})};
    const std::string installedJson = installed.ToJson();
    run.Write("data/abversion", installedJson);
    run.Write("data/ui", "ui v1");
    dir_.Write("streaming/abversion", installedJson);
    KoBundleVersion next = installed;
    next.version = "1.0.3";
    next.bundles["ui"] = BundleFileInfo{"ui", 5, Md5Hex({'u', 'i', ' ', 'v', '3'})};
    server.Serve("abversion", next.ToJson());
    server.Missing("1.0.2.zip");
    server.Serve("1.0.3.zip", good);
    c.script(server);

    auto* updator = NewUpdator();
    EXPECT_EQ(RunToEnd(updator), "failed");
    {
      std::lock_guard lock(stallLock);
      clientGaveUp = true;
    }
    stallEnd.notify_all();
    EXPECT_FALSE(updator->failure.empty());
    EXPECT_EQ(Read(run.path() / "data" / "abversion"), installedJson);
    EXPECT_EQ(Read(run.path() / "data" / "ui"), "ui v1");
    EXPECT_FALSE(fs::exists(run.path() / "escape"));
    EXPECT_FALSE(fs::exists(run.path() / "data" / KoAssetUpdator::kStagingFolder));

    // Mended, the retry completes.
    server.Serve("abversion", next.ToJson());
    server.Missing("1.0.2.zip");
    server.Serve("1.0.3.zip", good);
    EXPECT_EQ(RunToEnd(updator), "complete");
    EXPECT_EQ(Read(run.path() / "data" / "ui"), "ui v3");
    engine::GameObject::Destroy(updator->gameObject());
    engine::Engine::RunFrame();
  }
}

TEST_F(Updator, ServerVersionsTheSteppingNeverReachesFailWithoutEndlessRequests) {
  const std::pair<std::string, std::string> cases[] = {
      {"1.0.5", "1.0.3"},   // below the installed version
      {"1.0.99", "1.1.0"},  // skipped: parts are never 0 once stepped
      {"1.5", "1.6"},       // two parts never step
  };
  for (const auto& [installed, published] : cases) {
    SCOPED_TRACE(installed + " -> " + published);
    engine::testing::TempDir run;
    engine::Application::SetDataPath(run.path() / "data");
    ContentServer server;
    KoBundleVersion m;
    m.version = installed;
    m.hotfix_url = server.base();
    run.Write("data/abversion", m.ToJson());
    dir_.Write("streaming/abversion", R"({"version": "1.0.1"})");
    KoBundleVersion serverManifest = m;
    serverManifest.version = published;
    server.Serve("abversion", serverManifest.ToJson());
    EXPECT_EQ(RunToEnd(NewUpdator()), "failed");
    EXPECT_LE(server.requested().size(), 2u);
  }
}

TEST_F(Updator, AnUpdateCutShortIsFinishedOrDroppedAtTheNextStart) {
  // Cut short after its journal: the next start moves the staged files in and records it.
  Installed("1.0.1", {{"ui", "ui v1"}});
  const KoBundleVersion next = Manifest("1.0.2", {{"ui", "ui v2"}});
  dir_.Write(std::string("data/") + KoAssetUpdator::kStagingFolder + "/ui", "ui v2");
  dir_.Write(std::string("data/") + KoAssetUpdator::kJournal, next.ToJson());
  KoAssetUpdator::RecoverInterruptedUpdate();
  EXPECT_EQ(Data("ui"), "ui v2");
  EXPECT_EQ(Data("abversion"), next.ToJson());
  EXPECT_FALSE(fs::exists(dir_.path() / "data" / KoAssetUpdator::kJournal));

  // Cut short before it: the staged files are dropped and the installed content stays.
  dir_.Write(std::string("data/") + KoAssetUpdator::kStagingFolder + "/ui", "ui v3");
  KoAssetUpdator::RecoverInterruptedUpdate();
  EXPECT_EQ(Data("ui"), "ui v2");
  EXPECT_FALSE(fs::exists(dir_.path() / "data" / KoAssetUpdator::kStagingFolder));
}

// Python's plain-file server on a free port, serving `folder`; stopped with the object.
class PlainFileServer {
 public:
  explicit PlainFileServer(const fs::path& folder) {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string directory = folder.string();
    const char* argv[] = {"python3", "-u",        "-m",          "http.server",     "0",
                          "--bind",  "127.0.0.1", "--directory", directory.c_str(), nullptr};
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
    FILE* lines = ::fdopen(out[0], "r");
    char line[256] = {};
    if (lines && std::fgets(line, sizeof line, lines)) {
      const std::string text = line;
      const auto at = text.find(" port ");
      if (at != std::string::npos) port_ = std::atoi(text.c_str() + at + 6);
    }
    if (lines) std::fclose(lines);
  }
  ~PlainFileServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
};

TEST_F(Updator, UpdatesFromAPlainFileServer) {
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  dir_.Write("www/Android/1.0.2.zip", testing::ZipBytes(dir_.path() / "scratch", {{"ui", "ui v2"}}));
  PlainFileServer plain(dir_.path() / "www");
  ASSERT_GT(plain.port(), 0);
  KoBundleVersion installed = Manifest("1.0.1", {{"ui", "ui v1"}});
  installed.hotfix_url = "http://127.0.0.1:" + std::to_string(plain.port()) + "/Android/";
  KoBundleVersion next = installed;
  next.version = "1.0.2";
  next.bundles = Manifest("1.0.2", {{"ui", "ui v2"}}).bundles;
  dir_.Write("www/Android/abversion", next.ToJson());
  dir_.Write("streaming/abversion", installed.ToJson());
  dir_.Write("data/abversion", installed.ToJson());
  dir_.Write("data/ui", "ui v1");
  EXPECT_EQ(Run(), "complete") << updator_->failure;
  EXPECT_EQ(Data("ui"), "ui v2");
  EXPECT_EQ(Data("abversion"), next.ToJson());
}

TEST_F(Updator, AnUnreadablePackageFails) {
  dir_.Write("streaming/abversion", "{broken");
  Publish("1.0.1", {});
  EXPECT_EQ(Run(), "failed");
  Package("1.0.1", {{"ui", "x"}});
  fs::remove(dir_.path() / "streaming" / "1.0.1.zip");
  EXPECT_EQ(Run(), "failed");
  EXPECT_TRUE(server_.requested().empty());
}

}  // namespace
}  // namespace content
