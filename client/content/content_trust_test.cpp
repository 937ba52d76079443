// The updater against a hostile or broken content server, and the installed content checked
// against what it claims at start.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <nlohmann/json.hpp>

#include "client/content/content_commit.h"
#include "client/content/ko_asset_manager.h"
#include "client/content/update_fixture.h"

namespace content {
namespace {

namespace fs = std::filesystem;
using testing::Files;

// What a case changes in a correct update from 1.0.1 to 1.0.3 (only the archive of 1.0.3).
struct Served {
  testing::ContentServer& server;
  const testing::Publisher& publisher;
  // A script that edits this must serve it again, or the server keeps giving the earlier manifest.
  KoBundleVersion next;
  // Builds an archive from names and contents. It is null for the mended server, which gets a
  // finished archive instead.
  std::function<std::string(const Files&)> zip;
  // Serves `next` with `archive` as 1.0.3's, named as it is.
  void WithArchive(const std::string& archive) { publisher.Serve(server, next, {{"1.0.3", archive}}); }
};

// Lets a server thread that holds an answer open go once the client has given up.
struct Release {
  std::mutex lock;
  std::condition_variable changed;
  bool released = false;
  // False once released; waits at most `ms` otherwise.
  bool Wait(int ms) {
    // wait_for returns the predicate's value, so the negation gives true on a timeout and false on
    // a release. The predicate is tested before sleeping, so a release that came first is not
    // missed.
    std::unique_lock hold(lock);
    return !changed.wait_for(hold, std::chrono::milliseconds(ms), [&] { return released; });
  }
  void Set(bool value) {
    {
      std::lock_guard hold(lock);
      released = value;
    }
    // Notifies after the inner scope has given up the mutex, so a woken waiter can take it at
    // once.
    changed.notify_all();
  }
};

using TrustedUpdate = testing::UpdateFixture;

// Every hostile or broken answer ends in the failure callback with the installed content, its
// manifest and the player's own files as they were; a retry once the server is mended completes.
TEST_F(TrustedUpdate, BadAnswersFailWithTheInstalledContentUntouched) {
  // The correct archive of 1.0.3. The handlers below capture it and the release by reference, so
  // both are declared outside the loop that creates the servers.
  const std::string good = Zip({{"ui", "ui v3"}});
  Release release;
  struct Case {
    const char* name;
    // Runs after the correct update has been served, so a case needs to spoil only the answer it
    // is about.
    std::function<void(Served&)> script;
    // Adjusts the updater before it runs; null keeps its own limits.
    std::function<void(KoAssetUpdator&)> limits = nullptr;
  };
  const Case cases[] = {
      {"manifest 404", [](Served& s) { s.server.Missing("abversion"); }},
      {"manifest 500", [](Served& s) { s.server.Serve("abversion", "", 500); }},
      {"manifest not JSON",
       [](Served& s) {
         // The broken text carries a valid signature, so the signature cannot be the reason for
         // the failure.
         s.server.Serve("abversion", "<html>");
         s.server.Serve("abversion.sig", s.publisher.Sign("<html>"));
       }},
      {"manifest without version",
       [](Served& s) {
         // Signed as well, so what is left to refuse is a proper JSON object that lacks its
         // version.
         s.server.Serve("abversion", R"({"bundles": {}})");
         s.server.Serve("abversion.sig", s.publisher.Sign(R"({"bundles": {}})"));
       }},
      {"unsigned manifest", [](Served& s) { s.server.Missing("abversion.sig"); }},
      {"manifest signed by another key",
       [](Served& s) {
         // The signature is well formed and covers the right text, but its key pair was made just
         // now and is not the publisher's.
         s.server.Serve("abversion.sig",
                        *ContentSignature::Sign(s.next.ToJson(), ContentSignature::Generate().secretHex));
       }},
      {"manifest changed after signing",
       [](Served& s) {
         // Only the manifest is replaced. The signature on the server still belongs to the text of
         // the unchanged one.
         KoBundleVersion changed = s.next;
         changed.hotfix_url = "http://elsewhere.invalid/";
         s.server.Serve("abversion", changed.ToJson());
       }},
      {"archive swapped for one of the same size",
       [](Served& s) {
         // Replaces the file but not the manifest. The bundle text keeps its five characters, so
         // the size gives nothing away and the digest has to.
         s.server.Serve("1.0.3.zip", s.zip({{"ui", "ui v4"}}));
       }},
      {"archive one byte past the size its manifest gives",
       [&](Served& s) {
         // If the good archive has n bytes, this entry gives n - 1 and a digest of n - 1 bytes,
         // while all n are served.
         s.next.archives["1.0.3"] =
             ArchiveInfo{"1.0.3.zip", static_cast<std::int64_t>(good.size()) - 1, Sha256::Of(good.substr(1))};
         s.WithArchive(good);
       }},
      {"named archive 404", [](Served& s) { s.server.Missing("1.0.3.zip"); }},
      {"named archive 500", [](Served& s) { s.server.Serve("1.0.3.zip", "", 500); }},
      {"truncated archive", [&](Served& s) { s.WithArchive(good.substr(0, good.size() / 2)); }},
      {"archive bomb",
       [](Served& s) {
         // 64 MiB of zeros pack into a small archive, yet the manifest gives this bundle five
         // bytes.
         s.WithArchive(s.zip({{"ui", std::string(64u << 20, '\0')}}));
       }},
      {"zip slip",
       [](Served& s) {
         // The bundle itself is correct, so the entry that climbs out of the folder must be what
         // fails the update.
         s.WithArchive(s.zip({{"ui", "ui v3"}, {"../escape", "x"}}));
       }},
      {"the client's own files in an archive",
       [](Served& s) {
         // Both names exist in the player's data folder with other contents, which the checks
         // after the run compare.
         s.WithArchive(s.zip({{"ui", "ui v3"}, {"settings.json", "{}"}, {"store_account.json", "thief"}}));
       }},
      {"an entry named as the staging folder",
       [](Served& s) {
         // Taken literally, this entry would put a file where the commit expects its staging
         // folder.
         s.WithArchive(s.zip({{"ui", "ui v3"}, {ContentCommit::kStagingFolder, "x"}}));
       }},
      {"a bundle of another size",
       [](Served& s) {
         // 26 bytes where the manifest gives 5, so the size is enough to refuse it.
         s.WithArchive(s.zip({{"ui", "not what the manifest says"}}));
       }},
      {"a corrupt bundle of the size the manifest gives",
       [](Served& s) {
         // Five bytes like the expected text, so only the digest can tell them apart.
         s.WithArchive(s.zip({{"ui", "ui vX"}}));
       }},
      {"a changed bundle without an archive", [](Served& s) { s.publisher.Serve(s.server, s.next); }},
      {"stall mid-body",
       [&](Served& s) {
         s.server.local().Get("/Android/1.0.3.zip", [&](const httplib::Request&, httplib::Response& res) {
           res.set_content_provider(good.size(), "application/zip",
                                    [&](size_t offset, size_t, httplib::DataSink& sink) {
                                      // The first call has offset 0 and sends two bytes. The next
                                      // has offset 2 and holds the connection with the rest of the
                                      // promised length unsent, until the client gives up and the
                                      // test releases it.
                                      if (offset > 0) {
                                        release.Wait(30000);
                                        return false;
                                      }
                                      sink.write(good.data(), 2);
                                      return true;
                                    });
         });
       }},
      {"a trickle",
       [&](Served& s) {
         s.server.local().Get("/Android/1.0.3.zip", [&](const httplib::Request&, httplib::Response& res) {
           res.set_content_provider(good.size(), "application/zip",
                                    [&](size_t offset, size_t, httplib::DataSink& sink) {
                                      // Sends one byte about every 20 ms, so the body never stops
                                      // moving and a check for silence alone would not end it.
                                      if (!release.Wait(20)) return false;
                                      sink.write(good.data() + offset, 1);
                                      return true;
                                    });
         });
       },
       [](KoAssetUpdator& u) {
         // The trickle brings about 50 bytes a second, far below this floor of 1024.
         u.download.minBytesPerSecond = 1024;
         u.download.rateWindowMs = 300;
       }},
      {"an oversized manifest",
       [](Served& s) {
         KoBundleVersion big = s.next;
         // The padding alone is 2 MiB; the case relies on that being more than the manifest cap.
         big.assets["pad"] = AssetInfo{std::string(2u << 20, 'x'), "", ""};
         s.publisher.Serve(s.server, big);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    release.Set(false);
    // Each case has its own data folder and server, so files left by one cannot help or break the
    // next.
    engine::testing::TempDir run;
    engine::Application::SetDataPath(run.path() / "data");
    testing::ContentServer server;
    KoBundleVersion installed = testing::ManifestOf("1.0.1", {{"ui", "ui v1"}}, server.base());
    const std::string installedJson = installed.ToJson();
    run.Write("data/content/abversion", installedJson);
    // The installed manifest is properly signed and its bundle matches, so the starting state
    // gives no cause for repair.
    run.Write("data/content/abversion.sig", publisher_.Sign(installedJson));
    run.Write("data/content/ui", "ui v1");
    run.Write("data/settings.json", "consent");
    run.Write("data/store_account.json", "me");
    // The package carries the same version as the installed content, so neither is newer than the
    // other.
    dir_.Write("streaming/abversion", installedJson);
    Served served{server, publisher_, testing::ManifestOf("1.0.3", {{"ui", "ui v3"}}, server.base()),
                  [this](const Files& files) { return Zip(files); }};
    served.WithArchive(good);
    // Must follow the correct publication above, which would otherwise overwrite what the script
    // serves.
    c.script(served);

    auto* updator = testing::NewUpdator();
    if (c.limits) c.limits(*updator);
    EXPECT_EQ(testing::RunToEnd(updator), "failed");
    // Frees a handler that is still waiting; the stalled one would otherwise hold its thread for
    // up to 30 seconds.
    release.Set(true);
    EXPECT_FALSE(updator->failure.empty());
    EXPECT_EQ(testing::Read(run.path() / "data" / "content" / "abversion"), installedJson);
    EXPECT_EQ(testing::Read(run.path() / "data" / "content" / "ui"), "ui v1");
    EXPECT_EQ(testing::Read(run.path() / "data" / "settings.json"), "consent");
    EXPECT_EQ(testing::Read(run.path() / "data" / "store_account.json"), "me");
    EXPECT_FALSE(fs::exists(run.path() / "escape"));
    EXPECT_FALSE(fs::exists(run.path() / "data" / "content" / "settings.json"));
    // Neither commit file may remain, or the next start would find an update to recover.
    EXPECT_FALSE(fs::exists(run.path() / "data" / "content" / ContentCommit::kStagingFolder));
    EXPECT_FALSE(fs::exists(run.path() / "data" / "content" / ContentCommit::kJournal));

    // Mended, the retry completes: the archive at exactly the size its manifest gives.
    release.Set(false);
    // Built from a fresh manifest because a script may have changed the one in the first Served.
    Served mended{server, publisher_, testing::ManifestOf("1.0.3", {{"ui", "ui v3"}}, server.base()), nullptr};
    mended.WithArchive(good);
    // The same updater runs again, so this also covers whatever state the failure left in it.
    EXPECT_EQ(testing::RunToEnd(updator), "complete") << updator->failure;
    release.Set(true);
    EXPECT_EQ(testing::Read(run.path() / "data" / "content" / "ui"), "ui v3");
    EXPECT_EQ(testing::Read(run.path() / "data" / "store_account.json"), "me");
    engine::GameObject::Destroy(updator->gameObject());
    engine::Engine::RunFrame();
  }
}

TEST_F(TrustedUpdate, ServerVersionsTheSteppingNeverReachesFailWithoutArchiveRequests) {
  const std::pair<std::string, std::string> cases[] = {
      {"1.0.5", "1.0.3"},   // below the installed version
      {"1.0.99", "1.1.0"},  // skipped: parts are never 0 once stepped
      {"1.5", "1.6"},       // two parts never step
  };
  for (const auto& [installed, published] : cases) {
    SCOPED_TRACE(installed + " -> " + published);
    engine::testing::TempDir run;
    engine::Application::SetDataPath(run.path() / "data");
    testing::ContentServer server;
    // Neither manifest lists a bundle, so no file can mismatch and the versions alone decide the
    // outcome.
    const std::string text = testing::ManifestOf(installed, {}, server.base()).ToJson();
    run.Write("data/content/abversion", text);
    run.Write("data/content/abversion.sig", publisher_.Sign(text));
    // The package is older than every installed version in the table.
    dir_.Write("streaming/abversion", R"({"version": "1.0.1"})");
    publisher_.Serve(server, testing::ManifestOf(published, {}, server.base()));
    EXPECT_EQ(testing::RunToEnd(testing::NewUpdator()), "failed");
    // The failure has to come before any download, so no request may name an archive.
    for (const auto& file : server.requested()) EXPECT_EQ(file.find(".zip"), std::string::npos) << file;
  }
}

// Each limit at its last valid value completes; one past it fails.
TEST_F(TrustedUpdate, LimitsAtTheirLastValidValueAndOnePast) {
  Package("1.0.1", {{"ui", "ui v1"}});
  Installed("1.0.1", {{"ui", "ui v1"}});
  // Publishes a manifest, runs a new updater with the given step limit and returns how it ended.
  // The content folder carries over between calls, so a successful run changes where the next one
  // starts.
  auto runWith = [&](const KoBundleVersion& manifest, int maxSteps) {
    publisher_.Serve(server_, manifest);
    auto* updator = testing::NewUpdator();
    updator->maxSteps = maxSteps;
    const std::string outcome = testing::RunToEnd(updator);
    engine::GameObject::Destroy(updator->gameObject());
    engine::Engine::RunFrame();
    return outcome;
  };
  // The manifest: exactly the cap, then one byte more.
  KoBundleVersion padded = Manifest("1.0.1", {{"ui", "ui v1"}});
  padded.assets["pad"] = AssetInfo{"", "", ""};
  // Measured with the pad entry present but its location empty, so the names and quotes around it
  // are already counted.
  const std::size_t bare = padded.ToJson().size();
  // An x needs no escaping in JSON and adds exactly one byte, which makes the total the bare size
  // plus the remainder, the cap itself.
  padded.assets["pad"].location = std::string(KoAssetUpdator::kMaxManifestBytes - bare, 'x');
  ASSERT_EQ(padded.ToJson().size(), KoAssetUpdator::kMaxManifestBytes);
  // The version equals the installed one, so no step is taken and only the manifest's size is
  // tested.
  EXPECT_EQ(runWith(padded, KoAssetUpdator::kMaxSteps), "complete");
  padded.assets["pad"].location += "x";
  EXPECT_EQ(runWith(padded, KoAssetUpdator::kMaxSteps), "failed");
  // The steps: 1.0.1 to 1.0.4 is three.
  EXPECT_EQ(runWith(Manifest("1.0.4", {{"ui", "ui v1"}}), 3), "complete");
  // The run before ended at 1.0.4. Going back to 1.0.1 makes 1.0.5 four steps away, one more than
  // the limit of three.
  Installed("1.0.1", {{"ui", "ui v1"}});
  EXPECT_EQ(runWith(Manifest("1.0.5", {{"ui", "ui v1"}}), 3), "failed");
}

TEST_F(TrustedUpdate, AFileAlteredAfterInstallIsRepairedAtTheNextStart) {
  Package("1.0.1", {{"ui", "ui v1"}, {"audio", "audio v1"}});
  // The archive holds only the bundle that changed; the audio comes from the package.
  Publish("1.0.2", {{"ui", "ui v2"}, {"audio", "audio v1"}}, {{"1.0.2", {{"ui", "ui v2"}}}});
  ASSERT_EQ(Run(), "complete") << updator_->failure;
  // Each repair must end with this same manifest text.
  const std::string recorded = Content("abversion");
  struct Damage {
    const char* name;
    std::function<void()> apply;
  };
  const Damage damages[] = {
      // Same size, other bytes: only the digest tells.
      {"altered", [&] { dir_.Write("data/content/ui", "ui XX"); }},
      {"removed", [&] { fs::remove(dir_.path() / "data" / "content" / "audio"); }},
      {"shortened", [&] { dir_.Write("data/content/ui", "ui"); }},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.name);
    // The server's request list keeps growing, so the count taken here marks where this run's
    // requests begin.
    const auto asked = server_.requested().size();
    damage.apply();
    EXPECT_EQ(Run(), "complete") << updator_->failure;
    EXPECT_EQ(Content("ui"), "ui v2");
    EXPECT_EQ(Content("audio"), "audio v1");
    EXPECT_EQ(Content("abversion"), recorded);
    // Repaired from the package, then updated again.
    const auto requested = server_.requested();
    // Counts only from that mark. Exactly one download shows that the damage was noticed and that
    // the archive was not fetched twice.
    EXPECT_EQ(std::count(requested.begin() + static_cast<std::ptrdiff_t>(asked), requested.end(), "1.0.2.zip"), 1);
  }
  // Intact, nothing is fetched again.
  const auto asked = server_.requested().size();
  EXPECT_EQ(Run(), "complete");
  // The two requests left are those for the manifest and its signature.
  EXPECT_EQ(server_.requested().size(), asked + 2);
}

TEST_F(TrustedUpdate, AnUpdateCutShortIsFinishedOnlyWhenEveryFileChecksOut) {
  Package("1.0.1", {{"ui", "ui v1"}, {"audio", "audio v1"}});
  const std::string staging = std::string("data/content/") + ContentCommit::kStagingFolder + "/";
  const std::string journalFile = std::string("data/content/") + ContentCommit::kJournal;
  auto journal = [&](const std::string& text) {
    // Writes the two fields that Commit writes, with a real signature over the exact manifest
    // text.
    dir_.Write(journalFile, nlohmann::json{{"manifest", text}, {"signature", publisher_.Sign(text)}}.dump());
  };
  const std::string next = Manifest("1.0.2", {{"ui", "ui v2"}, {"audio", "audio v2"}}).ToJson();

  // Cut short halfway through the moves: "audio" is in, "ui" still staged; both check out.
  Installed("1.0.1", {{"ui", "ui v1"}, {"audio", "audio v2"}});
  dir_.Write(staging + "ui", "ui v2");
  journal(next);
  ContentCommit::Recover();
  EXPECT_EQ(Content("ui"), "ui v2");
  // The whole text is compared, since the signature covers it byte for byte.
  EXPECT_EQ(Content("abversion"), next);
  EXPECT_FALSE(fs::exists(dir_.path() / journalFile));

  // A staged file that does not match: nothing is recorded, the content recorded before stays.
  Installed("1.0.1", {{"ui", "ui v1"}, {"audio", "audio v1"}});
  // As long as the expected text, so the mismatch shows only in the digest.
  dir_.Write(staging + "ui", "ui vX");
  // This file is correct, but it must not be moved in either: one bad bundle stops the update
  // before the first move.
  dir_.Write(staging + "audio", "audio v2");
  journal(next);
  ContentCommit::Recover();
  EXPECT_EQ(Content("abversion"), Manifest("1.0.1", {{"ui", "ui v1"}, {"audio", "audio v1"}}).ToJson());
  EXPECT_EQ(Content("ui"), "ui v1");
  EXPECT_FALSE(fs::exists(dir_.path() / journalFile));
  EXPECT_FALSE(fs::exists(dir_.path() / staging));

  // Staged files without a journal are dropped.
  dir_.Write(staging + "ui", "ui v3");
  // With no journal there is no manifest to check the staged file against, so it cannot be
  // installed.
  ContentCommit::Recover();
  EXPECT_EQ(Content("ui"), "ui v1");
  EXPECT_FALSE(fs::exists(dir_.path() / staging));
}

TEST_F(TrustedUpdate, TheOldLayoutMovesIntoTheContentFolderOnceLosingNothing) {
  Package("1.0.1", {{"ui", "ui v1"}, {"audio", "audio v1"}});
  // The package lacks the extra bundle, so it could not be restored from there if the move lost
  // it.
  const KoBundleVersion old = Manifest("1.0.2", {{"ui", "ui v2"}, {"audio", "audio v1"}, {"extra", "e"}});
  dir_.Write("data/abversion", old.ToJson());
  for (const auto& [name, text] : Files{{"ui", "ui v2"}, {"audio", "audio v1"}, {"extra", "e"}}) {
    dir_.Write("data/" + name, text);
  }
  // These three files share the folder with the old content but are not in its manifest, so they
  // have to stay.
  dir_.Write("data/settings.json", "consent");
  dir_.Write("data/store_account.json", "me");
  dir_.Write("data/logs/client.log", "log");
  // The server offers the version already installed, so the run succeeds without an archive.
  publisher_.Serve(server_, old);
  EXPECT_EQ(Run(), "complete") << updator_->failure;
  for (const auto* name : {"ui", "audio", "extra", "abversion"}) {
    // Moved, not copied: the old places must be empty.
    EXPECT_FALSE(fs::exists(dir_.path() / "data" / name)) << name;
  }
  EXPECT_EQ(Content("ui"), "ui v2");
  EXPECT_EQ(Content("extra"), "e");
  EXPECT_EQ(KoAssetManager::Instance()->bundleVersion.version, "1.0.2");
  EXPECT_EQ(testing::Read(dir_.path() / "data" / "settings.json"), "consent");
  EXPECT_EQ(testing::Read(dir_.path() / "data" / "store_account.json"), "me");
  EXPECT_EQ(testing::Read(dir_.path() / "data" / "logs" / "client.log"), "log");
  // Once: a file the old layout would have held stays where it is later.
  dir_.Write("data/ui", "not content");
  // The name matches a bundle, but the content folder now has its own manifest, so this file must
  // not be taken for old content.
  EXPECT_EQ(Run(), "complete") << updator_->failure;
  EXPECT_EQ(testing::Read(dir_.path() / "data" / "ui"), "not content");
}

}  // namespace
}  // namespace content
