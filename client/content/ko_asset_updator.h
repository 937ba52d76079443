#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/content/content_commit.h"
#include "client/content/http_downloader.h"
#include "client/content/ko_bundle_version.h"
#include "client/content/progress_event_args_ex.h"
#include "engine/core/component.h"
#include "engine/routine/routine.h"

namespace content {

// The hot update: fetches the server's manifest and its signature, and trusts it only when the
// publisher's key verifies it; steps the installed version up to the server's, downloading the
// archive the manifest names for a step (checked by size and SHA-256 before it is opened),
// unpacking only the bundles the manifest lists into a staging folder; then moves them in and
// records the manifest, all or nothing (ContentCommit). Anything that goes wrong ends in
// `onFieled` with the installed content untouched.
class KoAssetUpdator : public engine::Component {
 public:
  static constexpr int kMaxSteps = 1000;
  static constexpr std::uint64_t kMaxManifestBytes = 1 << 20;
  static constexpr std::uint64_t kMaxSignatureBytes = 1024;
  static constexpr const char* kStagingFolder = ContentCommit::kStagingFolder;
  static constexpr const char* kJournal = ContentCommit::kJournal;

  std::string hotfix_url;
  std::string version;
  std::string unzipPath;
  KoBundleVersion curVersion;
  KoBundleVersion newVersion;
  // The limits of every transfer; a manifest is capped at kMaxManifestBytes, an archive at the
  // size its manifest gives.
  HttpOptions download = DefaultDownloadOptions();
  int maxSteps = kMaxSteps;
  std::function<void()> onComplete;
  std::function<void()> onFieled;
  std::function<void(ProgressEventArgsEx&)> onProgress;
  // Why the update failed, for the log and the page.
  std::string failure;

  void CheckUpdator();
  void StartDownload();
  std::string GetNextVersion();
  void DownloadVersionFile();
  void DownloadFiles();
  void OnComplete();
  void OnFailed();
  void OnProgress(ProgressEventArgsEx& args);

  // Finishes or drops an update that was cut short. Called before the installed version is
  // selected.
  static void RecoverInterruptedUpdate();
  // At least 1 KB/s over 30 s, and done within 15 minutes.
  static HttpOptions DefaultDownloadOptions();

 private:
  engine::Routine DownloadVersionFileRoutine();
  engine::Routine DownloadFilesRoutine();
  void Fail(std::string why);
  engine::Routine CompleteRoutine();
  // The versions from the installed one to the server's whose archives the manifest names,
  // or nothing (reason in `why`) when the stepping does not reach the server's version.
  std::optional<std::vector<std::string>> PlanSteps(std::string* why);
  // Every bundle that differs from the installed content was delivered by an archive.
  bool EveryChangeStaged(std::string* why) const;

  std::shared_ptr<ProgressEventArgsEx> progress_;
  std::string manifestText_;
  std::string signature_;
};

}  // namespace content
