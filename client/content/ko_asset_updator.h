#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/content/http_downloader.h"
#include "client/content/ko_bundle_version.h"
#include "client/content/progress_event_args_ex.h"
#include "engine/core/component.h"
#include "engine/routine/routine.h"

namespace content {

// The hot update: fetches the server's manifest, steps the installed version one archive at
// a time up to the server's, and records the new manifest. Archives are downloaded and
// unpacked on a worker into a staging folder; only a complete update moves their files into
// the data folder and writes the manifest (through a journal, so a crash in between is
// finished at the next start). Anything that goes wrong ends in `onFieled` with the installed
// content untouched.
class KoAssetUpdator : public engine::Component {
 public:
  static constexpr int kMaxSteps = 10000;
  static constexpr const char* kStagingFolder = ".update";
  static constexpr const char* kJournal = ".update.commit";

  std::string hotfix_url;
  std::string version;
  std::string unzipPath;
  KoBundleVersion curVersion;
  KoBundleVersion newVersion;
  HttpOptions download;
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

  // Finishes an update whose journal was written, or drops the staging folder of one that was
  // cut short before. Called before the installed version is selected.
  static void RecoverInterruptedUpdate();

 private:
  engine::Routine DownloadVersionFileRoutine();
  engine::Routine DownloadFilesRoutine();
  void Fail(std::string why);
  engine::Routine CompleteRoutine();
  // The unpacked bundles are those the server's manifest names, by size and digest. Any thread.
  static bool VerifyStaged(const std::string& staging, const KoBundleVersion& newVersion, std::string* error);
  std::string StagingPath() const;

  std::shared_ptr<ProgressEventArgsEx> progress_;
};

}  // namespace content
