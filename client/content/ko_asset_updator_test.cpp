/*
 * Runs the content update end to end against a local content server and a temporary folder, then
 * checks which files were asked for and what the content folder holds. A test usually lays out a
 * package, perhaps an installed version, and a published manifest through the fixture, and calls
 * Run, which answers "complete" or "failed". The order of requests is checked too: manifest,
 * signature, then archives by rising version. One test uses a python3 file server, started as a
 * child process, in place of the fixture's server.
 */
#include "client/content/ko_asset_updator.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "client/content/ko_asset_manager.h"
#include "client/content/update_fixture.h"

// POSIX leaves this declaration to the program; posix_spawnp below passes it on so the child gets
// this process's environment.
extern char** environ;

namespace content {
namespace {

namespace fs = std::filesystem;
using Updator = testing::UpdateFixture;

TEST_F(Updator, FirstStartUnpacksThePackageAndRecordsTheServersManifest) {
  Package("1.0.1", {{"ui", "ui v1"}, {"audio", "audio v1"}});
  const std::string served = Publish("1.0.1", {{"ui", "ui v1"}, {"audio", "audio v1"}});
  EXPECT_EQ(Run(), "complete");
  // Package and server both stand at 1.0.1, so no archive is requested and the bundles come from
  // the package.
  EXPECT_EQ(server_.requested(), (std::vector<std::string>{"abversion", "abversion.sig"}));
  EXPECT_EQ(Content("ui"), "ui v1");
  EXPECT_EQ(Content("audio"), "audio v1");
  // The stored text must equal the served text byte for byte, because the signature stored beside
  // it covers exactly those bytes.
  EXPECT_EQ(Content("abversion"), served);
  EXPECT_TRUE(ContentSignature::Verify(Content("abversion"), Content("abversion.sig"), publisher_.keys.publicHex));
  // Content has a folder of its own.
  EXPECT_FALSE(fs::exists(dir_.path() / "data" / "ui"));
  // The unpacking showed its progress, the last entry below 100.
  EXPECT_NE(std::find(texts_.begin(), texts_.end(), "首次安装正在解压(50%)"), texts_.end());
  EXPECT_EQ(std::find(texts_.begin(), texts_.end(), "首次安装正在解压(100%)"), texts_.end());
  EXPECT_EQ(KoAssetManager::Instance()->bundleVersion.version, "1.0.1");
}

TEST_F(Updator, StepsToTheServersVersionAskingOnlyForTheArchivesItsManifestNames) {
  Package("1.0.1", {{"ui", "ui v1"}});
  Installed("1.0.5", {{"ui", "ui v5"}, {"audio", "audio v5"}});
  // The manifest lists both bundles but its one archive holds only ui. The audio bundle is the
  // same in 1.0.5 and 1.0.7, so no archive has to deliver it.
  Publish("1.0.7", {{"ui", "ui v7"}, {"audio", "audio v5"}}, {{"1.0.7", {{"ui", "ui v7"}}}});
  EXPECT_EQ(Run(), "complete") << updator_->failure;
  // Version 1.0.6 lies in between but has no archive in the manifest, so it is passed over without
  // a request.
  EXPECT_EQ(server_.requested(), (std::vector<std::string>{"abversion", "abversion.sig", "1.0.7.zip"}));
  EXPECT_EQ(Content("ui"), "ui v7");
  EXPECT_EQ(Content("audio"), "audio v5");
  EXPECT_FALSE(fs::exists(dir_.path() / "data" / "content" / KoAssetUpdator::kStagingFolder));
  // The manifest of this run stays the one selected at its start.
  EXPECT_EQ(KoAssetManager::Instance()->bundleVersion.version, "1.0.5");
}

TEST_F(Updator, LaterArchivesReplaceWhatEarlierStepsStaged) {
  Package("1.0.1", {{"ui", "ui v1"}});
  Installed("1.0.99", {{"ui", "ui 99"}, {"audio", "a 99"}});
  // The step after 1.0.99 is 1.1.1. Both archives carry ui, so "ui 112" at the end proves the
  // order of unpacking; audio is only in the first, so "a 111" proves that a later archive leaves
  // earlier staged files alone.
  Publish("1.1.2", {{"ui", "ui 112"}, {"audio", "a 111"}},
          {{"1.1.1", {{"ui", "ui 111"}, {"audio", "a 111"}}}, {"1.1.2", {{"ui", "ui 112"}}}});
  EXPECT_EQ(Run(), "complete") << updator_->failure;
  EXPECT_EQ(server_.requested(), (std::vector<std::string>{"abversion", "abversion.sig", "1.1.1.zip", "1.1.2.zip"}));
  EXPECT_EQ(Content("ui"), "ui 112");
  EXPECT_EQ(Content("audio"), "a 111");
}

TEST_F(Updator, ANewerPackageIsUnpackedAgainOverTheInstalledContent) {
  Package("1.0.8", {{"ui", "ui v8"}});
  Installed("1.0.7", {{"ui", "ui v7"}, {"extra", "kept"}});
  Publish("1.0.9", {{"ui", "ui v9"}}, {{"1.0.9", {{"ui", "ui v9"}}}});
  EXPECT_EQ(Run(), "complete") << updator_->failure;
  EXPECT_EQ(server_.requested(), (std::vector<std::string>{"abversion", "abversion.sig", "1.0.9.zip"}));
  EXPECT_EQ(Content("ui"), "ui v9");
  // This bundle is in neither the package nor the published manifest: an update replaces files by
  // name and does not delete the others.
  EXPECT_EQ(Content("extra"), "kept");
}

TEST_F(Updator, AShorterManifestReplacesALongerOneWhole) {
  Package("1.0.1", {{"ui", "u"}});
  testing::Files many;
  // Fifty entries make the installed manifest much longer than the served one. Overwriting it in
  // place without truncating would leave a tail of old JSON, which the whole-file comparison would
  // catch.
  for (int i = 0; i < 50; ++i) many.emplace_back("bundle" + std::to_string(i), "x");
  Installed("1.0.1", many);
  const std::string served = Publish("1.0.2", {{"ui", "u2"}}, {{"1.0.2", {{"ui", "u2"}}}});
  EXPECT_EQ(Run(), "complete") << updator_->failure;
  EXPECT_EQ(Content("abversion"), served);
}

// The hot-fix address of an installed manifest is used only when the publisher signed it.
TEST_F(Updator, OnlyASignedInstalledManifestChoosesTheHotfixServer) {
  testing::ContentServer elsewhere;
  Package("1.0.1", {{"ui", "ui v1"}});
  for (const bool signedByPublisher : {true, false}) {
    SCOPED_TRACE(signedByPublisher);
    KoBundleVersion installed = testing::ManifestOf("1.0.2", {{"ui", "ui v1"}}, elsewhere.base());
    const std::string text = installed.ToJson();
    dir_.Write("data/content/abversion", text);
    // The second round signs with a newly generated key, so the signature is well formed but not
    // the publisher's.
    dir_.Write("data/content/abversion.sig",
               signedByPublisher ? publisher_.Sign(text)
                                 : *ContentSignature::Sign(text, ContentSignature::Generate().secretHex));
    dir_.Write("data/content/ui", "ui v1");
    // Both servers publish the same version, so the update completes whichever one is asked, and
    // the request count alone shows which was chosen.
    for (auto* server : {&server_, &elsewhere}) {
      publisher_.Serve(*server, testing::ManifestOf("1.0.2", {{"ui", "ui v1"}}, server->base()));
    }
    // The other server outlives the loop, so its count is taken before each run and only the
    // growth is judged.
    const auto before = elsewhere.requested().size();
    EXPECT_EQ(Run(), "complete") << updator_->failure;
    EXPECT_EQ(elsewhere.requested().size() > before, signedByPublisher);
  }
}

// Python's plain-file server on a free port, serving `folder`; stopped with the object.
class PlainFileServer {
 public:
  // Starts the child with its standard output on a pipe and reads the port from the first line it
  // prints. When a step fails port_ stays 0, which the test checks before using it.
  explicit PlainFileServer(const fs::path& folder) {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe's write end becomes the child's standard output; the read end is closed there
    // because only the parent reads.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string directory = folder.string();
    // Port 0 lets the system choose a free one, so the printed line is the only place to learn it.
    // Without -u Python would buffer output to a pipe, and the read below could wait forever.
    const char* argv[] = {"python3", "-u",        "-m",          "http.server",     "0",
                          "--bind",  "127.0.0.1", "--directory", directory.c_str(), nullptr};
    // On failure pid_ goes back to 0 so the destructor has nothing to stop. Closing the parent's
    // write end afterwards lets fgets see the end of input if the child exits without printing.
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
    FILE* lines = ::fdopen(out[0], "r");
    char line[256] = {};
    if (lines && std::fgets(line, sizeof line, lines)) {
      const std::string text = line;
      // The marker is six characters long, so for the sample line the number starts at offset 6
      // and atoi stops at the space after 40123.
      const auto at = text.find(" port ");
      if (at != std::string::npos) port_ = std::atoi(text.c_str() + at + 6);
    }
    if (lines) std::fclose(lines);
  }
  // A pid of 0 would make kill signal this process's own group, hence the early return. Waiting
  // for the child reaps it, so no zombie is left.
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
  const std::string archive = Zip({{"ui", "ui v2"}});
  dir_.Write("www/Android/1.0.2.zip", archive);
  // The server has to run before the manifests are written, since their address contains its port.
  // It reads files on request, so those added later are served as well.
  PlainFileServer plain(dir_.path() / "www");
  ASSERT_GT(plain.port(), 0);
  const std::string base = "http://127.0.0.1:" + std::to_string(plain.port()) + "/Android/";
  KoBundleVersion installed = testing::ManifestOf("1.0.1", {{"ui", "ui v1"}}, base);
  KoBundleVersion next = testing::ManifestOf("1.0.2", {{"ui", "ui v2"}}, base);
  next.archives["1.0.2"] = ArchiveInfo{"1.0.2.zip", static_cast<std::int64_t>(archive.size()), Sha256::Of(archive)};
  // Serialised once, so that the bytes served are the bytes signed.
  const std::string text = next.ToJson();
  dir_.Write("www/Android/abversion", text);
  dir_.Write("www/Android/abversion.sig", publisher_.Sign(text));
  // No packaged archive is written: the installed content already stands at the package's version,
  // so nothing needs unpacking.
  dir_.Write("streaming/abversion", installed.ToJson());
  dir_.Write("data/content/abversion", installed.ToJson());
  dir_.Write("data/content/abversion.sig", publisher_.Sign(installed.ToJson()));
  dir_.Write("data/content/ui", "ui v1");
  EXPECT_EQ(Run(), "complete") << updator_->failure;
  EXPECT_EQ(Content("ui"), "ui v2");
  EXPECT_EQ(Content("abversion"), text);
}

TEST_F(Updator, AnUnreadablePackageFails) {
  // Two unusable packages follow: one whose manifest is not JSON, then one with a good manifest
  // whose archive has been removed.
  dir_.Write("streaming/abversion", "{broken");
  Publish("1.0.1", {});
  EXPECT_EQ(Run(), "failed");
  Package("1.0.1", {{"ui", "x"}});
  fs::remove(dir_.path() / "streaming" / "1.0.1.zip");
  EXPECT_EQ(Run(), "failed");
  // The package is dealt with before the server is contacted, so a failure there ends the update
  // without a request.
  EXPECT_TRUE(server_.requested().empty());
}

}  // namespace
}  // namespace content
