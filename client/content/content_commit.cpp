/*
 * Installs staged bundles so that an interruption at any step can be picked up later. Commit
 * checks the staging folder, writes the journal, and lets Finish move the files and record the
 * manifest. Recover reads the journal back, checks each bundle again and then runs the same
 * Finish, or drops the update. The state shared between the two is on disk only: the staging
 * folder, the journal and the content folder.
 */
#include "client/content/content_commit.h"

#include <nlohmann/json.hpp>

#include "client/content/installed_content.h"
#include "client/content/ko_asset_helper.h"
#include "engine/core/log.h"

namespace content {
namespace {

namespace fs = std::filesystem;

struct Journal {
  std::string manifestText;
  std::string signature;
};

// Nothing means there is no journal to read. A journal that does not parse gives an empty Journal
// instead, so Recover still takes the branch that finishes or drops it.
std::optional<Journal> ReadJournal() {
  auto text = KoAssetHelper::ReadFile(ContentCommit::JournalPath());
  if (!text) return std::nullopt;
  // With exceptions off, bad JSON comes back as a discarded value, which is_object() refuses
  // below.
  auto document = nlohmann::json::parse(*text, nullptr, false);
  if (!document.is_object() || !document.contains("manifest") || !document["manifest"].is_string()) {
    return Journal{};
  }
  return Journal{document["manifest"].get<std::string>(), document.value("signature", std::string())};
}

// Every bundle of `manifest` is either staged or installed, and matches.
bool CheckAgainstJournal(const KoBundleVersion& manifest, std::string* error) {
  const fs::path staging = ContentCommit::StagingFolder();
  const fs::path folder = KoAssetHelper::ContentFolder();
  std::error_code ec;
  for (const auto& [name, info] : manifest.bundles) {
    // The name is checked before it is joined to a path.
    if (auto why = KoBundleVersion::RefusedBundleName(name)) {
      *error = "bundle \"" + name + "\": " + *why;
      return false;
    }
    const fs::path staged = staging / name;
    // The staged copy wins because it is the one Finish will move in. A bundle without one was
    // either moved before the cut or not changed by this update, so the installed file must match.
    auto why = InstalledContent::Mismatch(fs::exists(staged, ec) ? staged : folder / name, info);
    if (why) {
      *error = *why;
      return false;
    }
  }
  return true;
}

// Moves the staged files in, then records the manifest; the journal goes last.
bool Finish(const Journal& journal, std::string* error) {
  const fs::path staging = ContentCommit::StagingFolder();
  const fs::path folder = KoAssetHelper::ContentFolder();
  std::error_code ec;
  // The folder may be gone already when a commit was cut between the two removals at the end; the
  // records are then simply written again.
  if (fs::is_directory(staging, ec)) {
    for (const auto& entry : fs::directory_iterator(staging, ec)) {
      if (!entry.is_regular_file()) continue;
      // The rename replaces an installed bundle of the same name.
      fs::rename(entry.path(), folder / entry.path().filename(), ec);
      if (ec) {
        *error = "cannot move " + entry.path().string() + ": " + ec.message();
        return false;
      }
    }
  }
  if (!KoAssetHelper::WriteFileAtomic(KoAssetHelper::CurSignaturePath(), journal.signature, error) ||
      !KoAssetHelper::WriteFileAtomic(KoAssetHelper::CurVersionPath(), journal.manifestText, error)) {
    return false;
  }
  // While the journal exists Recover can repeat all the steps above, so it must outlive the
  // staging folder.
  fs::remove_all(staging, ec);
  fs::remove(ContentCommit::JournalPath(), ec);
  return true;
}

void Drop() {
  std::error_code ec;
  fs::remove_all(ContentCommit::StagingFolder(), ec);
  fs::remove(ContentCommit::JournalPath(), ec);
}

}  // namespace

fs::path ContentCommit::StagingFolder() { return KoAssetHelper::ContentFolder() / kStagingFolder; }

fs::path ContentCommit::JournalPath() { return KoAssetHelper::ContentFolder() / kJournal; }

bool ContentCommit::VerifyStaged(const KoBundleVersion& manifest, std::string* error) {
  std::error_code ec;
  const fs::path staging = StagingFolder();
  // An update without staged files has nothing to verify and passes.
  if (!fs::is_directory(staging, ec)) return true;
  for (const auto& entry : fs::directory_iterator(staging, ec)) {
    const std::string name = entry.path().filename().string();
    auto it = manifest.bundles.find(name);
    if (it == manifest.bundles.end()) {
      *error = "the staged file " + name + " is no bundle of the server's manifest";
      return false;
    }
    if (auto why = InstalledContent::Mismatch(entry.path(), it->second)) {
      *error = "bundle " + name + " does not match the server's manifest: " + *why;
      return false;
    }
  }
  return true;
}

bool ContentCommit::Commit(const std::string& manifestText, const std::string& signature,
                           const KoBundleVersion& manifest, std::string* error) {
  if (!VerifyStaged(manifest, error)) return false;
  const nlohmann::json journal = {{"manifest", manifestText}, {"signature", signature}};
  if (!KoAssetHelper::WriteFileAtomic(JournalPath(), journal.dump(), error)) return false;
  // Past this point the journal is on disk, so a failure goes through Recover. The result stays
  // false even if Recover completes the update, and the error is the one from this first attempt.
  if (Finish(Journal{manifestText, signature}, error)) return true;
  engine::Log::Error("content update: {}", *error);
  Recover();
  return false;
}

void ContentCommit::Recover() {
  std::error_code ec;
  if (auto journal = ReadJournal()) {
    std::string why;
    auto manifest = KoBundleVersion::Parse(journal->manifestText, KoAssetHelper::GetHotfixUrl(), &why);
    // The order matters: Finish moves nothing until every bundle has passed the check.
    if (manifest && CheckAgainstJournal(*manifest, &why) && Finish(*journal, &why)) {
      engine::Log::Info("finishing the content update that was cut short");
      return;
    }
    engine::Log::Error(
        "content update: the update that was cut short cannot be finished ({}); falling back to the content "
        "recorded before it",
        why);
    Drop();
    return;
  }
  // Commit writes the journal before it moves a file, so staging without one was not committed yet
  // or is left over from a finished commit.
  if (fs::exists(StagingFolder(), ec)) {
    engine::Log::Info("dropping the files of a content update that was cut short; it starts again");
    fs::remove_all(StagingFolder(), ec);
  }
}

}  // namespace content
