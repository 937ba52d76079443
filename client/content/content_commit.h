#pragma once

#include <filesystem>
#include <string>

#include "client/content/ko_bundle_version.h"

namespace content {

// Moving a staged update into the content folder, all or nothing. The journal (the signed
// manifest and its signature) is written only once every staged file is listed by the
// manifest and matches it; a commit cut short is finished from the journal after every file
// has been checked again, or dropped, keeping the content last recorded. Any thread.
class ContentCommit {
 public:
  static constexpr const char* kStagingFolder = ".update";
  static constexpr const char* kJournal = ".update.commit";

  static std::filesystem::path StagingFolder();
  static std::filesystem::path JournalPath();

  // Every staged file is a bundle of `manifest` and matches it (size and digest).
  static bool VerifyStaged(const KoBundleVersion& manifest, std::string* error);
  // Verifies, writes the journal, moves the staged files in and records `manifestText` with
  // `signature`. A failure after the journal was written is recovered at once.
  static bool Commit(const std::string& manifestText, const std::string& signature, const KoBundleVersion& manifest,
                     std::string* error);
  // At start: finishes or drops a commit that was cut short; drops a staging folder without a
  // journal.
  static void Recover();
};

}  // namespace content
