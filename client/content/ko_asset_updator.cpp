/*
 * Brings the installed content up to the server's version. CheckUpdator lets the manager settle
 * the installed content, then the signed server manifest is fetched and verified, the archives
 * between the two versions are unpacked into a staging folder, and a commit moves the result in.
 * Installed files are left alone until that commit. Each stage starts the next as a routine, with
 * slow work on detached threads, and failures in any stage end in Fail.
 */
#include "client/content/ko_asset_updator.h"

#include <atomic>
#include <thread>

#include "client/content/content_signature.h"
#include "client/content/ko_asset_helper.h"
#include "client/content/ko_asset_manager.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/routine/routines.h"

namespace content {
namespace {

namespace fs = std::filesystem;

// Shared by the worker and the routine that polls it. The counters and cancelled are atomic
// because both sides use them during the transfer; isOK and error are plain, and may be read only
// after done is seen.
struct StepResult {
  std::atomic<bool> done{false};
  std::atomic<std::int64_t> received{0};
  std::atomic<std::int64_t> total{0};
  std::atomic<bool> cancelled{false};
  bool isOK = false;
  std::string error;
};

// Copies the bytes unchanged, which matters because the signature is checked over the exact text.
std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Downloads one archive the manifest names into `staging`, checks it and unpacks its bundles.
void DownloadArchive(const std::string& url, const ArchiveInfo& info, const KoBundleVersion& manifest,
                     const fs::path& staging, HttpOptions options, StepResult& step) {
  std::error_code ec;
  fs::create_directories(staging, ec);
  // The archive is kept beside the staging folder, not in it, so it is never mixed with the
  // bundles waiting to be moved in.
  const fs::path file = staging.parent_path() / (std::string(ContentCommit::kStagingFolder) + ".archive");
  // The transfer is capped at the size the manifest declares. A negative size becomes 0 instead of
  // wrapping round to a huge unsigned limit.
  options.maxBodyBytes = static_cast<std::uint64_t>(std::max<std::int64_t>(info.size, 0));
  auto result = HttpDownloader::DownloadToFile(
      url, file, options,
      [&step](std::int64_t received, std::int64_t total) {
        // Stored before received, which the routine reads first: whoever sees a new received value
        // also sees a total at least as recent.
        step.total = total;
        step.received = received;
      },
      &step.cancelled);
  if (!result.ok) {
    step.error = result.error;
  } else if (result.size != info.size || result.sha256 != info.sha256) {
    step.error = "the archive is not the one the manifest names (" + std::to_string(result.size) + " bytes, sha256 " +
                 result.sha256 + ")";
    engine::Log::Error("content update: {}: {}", url, step.error);
  } else {
    step.isOK = KoAssetHelper::UnzipListed(file, manifest, staging.string() + "/", &step.error);
  }
  // Reached on success and on failure alike, so no archive is left over for the next step.
  fs::remove(file, ec);
}

}  // namespace

// The rate is judged over 30 seconds with a floor of 1024 bytes per second, and the whole transfer
// may take 15 * 60 * 1000 = 900000 ms, which is 15 minutes.
HttpOptions KoAssetUpdator::DefaultDownloadOptions() {
  HttpOptions options;
  options.minBytesPerSecond = 1024;
  options.rateWindowMs = 30000;
  options.totalTimeoutMs = 15 * 60 * 1000;
  return options;
}

void KoAssetUpdator::RecoverInterruptedUpdate() { ContentCommit::Recover(); }

void KoAssetUpdator::CheckUpdator() {
  // Set before anything can fail, because Fail cleans up the staging folder only when this is
  // filled.
  unzipPath = KoAssetHelper::ContentFolder().string() + "/";
  failure.clear();
  progress_ = std::make_shared<ProgressEventArgsEx>();
  progress_->onProgress = [this](ProgressEventArgsEx& args) { OnProgress(args); };
  KoAssetManager::Instance()->Init([this] { StartDownload(); }, progress_,
                                   [this](const std::string& why) { Fail(why); });
}

void KoAssetUpdator::StartDownload() {
  // curVersion stays as the record of what is installed, while version is a cursor that PlanSteps
  // and the download loop move.
  curVersion = KoAssetManager::Instance()->bundleVersion;
  hotfix_url = curVersion.hotfix_url;
  version = curVersion.version;
  DownloadVersionFile();
}

// Moves the version member itself forward by one step; it does not merely look ahead.
std::string KoAssetUpdator::GetNextVersion() {
  KoAssetHelper::CalcVersion(version, 1);
  return version;
}

void KoAssetUpdator::DownloadVersionFile() { engine::Routines::Start(DownloadVersionFileRoutine(), this); }

void KoAssetUpdator::DownloadFiles() { engine::Routines::Start(DownloadFilesRoutine(), this); }

engine::Routine KoAssetUpdator::DownloadVersionFileRoutine() {
  // Fetches one small file into memory; empty `error` when it came.
  struct Fetched {
    std::vector<std::uint8_t> body;
    std::string error;
  };
  // Takes references and lets the callbacks refer to its locals. That holds only because each call
  // is awaited on the spot, which keeps the caller's arguments alive until the transfer ends.
  auto fetch = [this](const std::string& url, std::uint64_t cap, Fetched& out) -> engine::Routine {
    auto args = std::make_shared<ProgressEventArgsEx>();
    args->onProgress = [this](ProgressEventArgsEx& a) { OnProgress(a); };
    bool received = false;
    args->onComplete = [&](std::vector<std::uint8_t> bytes) {
      received = true;
      out.body = std::move(bytes);
    };
    int failedCode = -1;
    args->onFailed = [&](int code) { failedCode = code; };
    HttpOptions options = download;
    options.maxBodyBytes = cap;
    co_await HttpDownloader::DownloadFileAsync(url, args, options);
    // Success is judged by whether the body arrived. The code stays -1 when no failure code was
    // reported.
    if (!received) out.error = url + ": " + args->Error + " (code " + std::to_string(failedCode) + ")";
  };
  Fetched manifest, signature;
  co_await fetch(hotfix_url + "abversion", kMaxManifestBytes, manifest);
  if (manifest.error.empty()) co_await fetch(hotfix_url + "abversion.sig", kMaxSignatureBytes, signature);
  // From here why carries the first problem found, and each later check runs only while it is
  // still empty.
  std::string why = !manifest.error.empty()    ? "the server manifest " + manifest.error
                    : !signature.error.empty() ? "the server manifest's signature " + signature.error
                                               : std::string();
  const std::string text = Text(manifest.body);
  if (why.empty() && KoAssetHelper::publisherKey.empty()) {
    why = "no content publisher key is configured, so no server manifest is trusted";
  } else if (why.empty() && !ContentSignature::Verify(text, Text(signature.body), KoAssetHelper::publisherKey)) {
    why = "the server manifest " + hotfix_url + "abversion is not signed by the content publisher";
  }
  std::optional<KoBundleVersion> parsed;
  if (why.empty()) {
    std::string error;
    parsed = KoBundleVersion::Parse(text, KoAssetHelper::GetHotfixUrl(), &error);
    if (!parsed) why = "the server manifest " + hotfix_url + "abversion: " + error;
  }
  // Bundle names are later joined to folder paths, so each is checked first. When parsing failed
  // the loop runs over an empty map.
  for (const auto& [name, _] : parsed ? parsed->bundles : std::map<std::string, BundleFileInfo>{}) {
    if (auto refused = KoBundleVersion::RefusedBundleName(name)) {
      why = "the server manifest names the bundle \"" + name + "\": " + *refused;
      break;
    }
  }
  if (!why.empty()) {
    engine::Log::Info("下载version信息失败,应该提示然后退出");
    Fail(why);
    co_return;
  }
  // Members change only after all checks have passed. The text is kept exactly as received,
  // because the signature covers those bytes and both are handed to the commit.
  newVersion = std::move(*parsed);
  manifestText_ = text;
  signature_ = Text(signature.body);
  DownloadFiles();
}

// Steps version towards the server's version and collects the versions that have an archive. If
// the steps run 1.0.1, 1.0.2, 1.0.3 and only 1.0.3 has an archive, the result is just 1.0.3. An
// empty list is a valid plan, as when both versions are equal; nullopt means the target cannot be
// reached, with the reason in why.
std::optional<std::vector<std::string>> KoAssetUpdator::PlanSteps(std::string* why) {
  std::vector<std::string> withArchives;
  for (int steps = 0; version != newVersion.version; ++steps) {
    // Allows exactly maxSteps steps: with a limit of 3, steps 0, 1 and 2 are taken and a fourth is
    // refused.
    if (steps >= maxSteps) {
      *why = "version " + newVersion.version + " is not reached from " + curVersion.version + " in " +
             std::to_string(maxSteps) + " steps";
      return std::nullopt;
    }
    // Stops a server version that is older, or that has been stepped past. Versions of different
    // text length skip this test and are bounded by the step limit alone.
    if (version.size() == newVersion.version.size() && !KoAssetHelper::IsGreater(newVersion.version, version)) {
      *why = "the server's version " + newVersion.version + " is not above " + version;
      return std::nullopt;
    }
    const std::string before = version;
    // A version that does not change when stepped would otherwise repeat until the limit.
    if (GetNextVersion() == before) {
      *why = "version " + before + " cannot be stepped";
      return std::nullopt;
    }
    if (newVersion.archives.count(version)) withArchives.push_back(version);
  }
  return withArchives;
}

// Compares the two manifests, not the files: a bundle with the same size and md5 in both needs no
// delivery, while a changed or new one must be in the staging folder. This catches archives that
// were all valid but did not cover the whole difference.
bool KoAssetUpdator::EveryChangeStaged(std::string* why) const {
  std::error_code ec;
  const fs::path staging = ContentCommit::StagingFolder();
  for (const auto& [name, info] : newVersion.bundles) {
    auto installed = curVersion.bundles.find(name);
    const bool same = installed != curVersion.bundles.end() && installed->second.size == info.size &&
                      installed->second.md5 == info.md5;
    if (!same && !fs::exists(staging / name, ec)) {
      *why = "bundle " + name + " changes in " + newVersion.version + " but no archive delivered it";
      return false;
    }
  }
  return true;
}

engine::Routine KoAssetUpdator::DownloadFilesRoutine() {
  std::error_code ec;
  const fs::path staging = ContentCommit::StagingFolder();
  // Starts from an empty staging folder, since a file left by an earlier attempt would pass for
  // one delivered now.
  fs::remove_all(staging, ec);
  std::string why;
  auto steps = PlanSteps(&why);
  if (!steps) {
    Fail(why);
    co_return;
  }
  for (const auto& step : *steps) {
    version = step;
    const ArchiveInfo& info = newVersion.archives.at(step);
    // Without a name of its own the archive is called after its version, such as "1.0.2.zip". The
    // name is checked either way before it becomes part of the address.
    const std::string name = info.name.empty() ? step + ".zip" : info.name;
    if (auto refused = KoBundleVersion::RefusedBundleName(name)) {
      Fail("the server manifest names the archive \"" + name + "\": " + *refused);
      co_return;
    }
    const std::string url = hotfix_url + name;
    engine::Log::Info("content update: {}", url);
    auto result = std::make_shared<StepResult>();
    // Everything is captured by value because the thread may outlive this routine and the updator.
    std::thread([url, info, manifest = newVersion, staging, options = download, result] {
      DownloadArchive(url, info, manifest, staging, options, *result);
      result->done = true;
    }).detach();
    // Ended early (the page destroyed): the transfer stops.
    struct CancelOnExit {
      std::shared_ptr<StepResult> result;
      // Also runs at the normal end of each step, where it has no effect because the worker is
      // already done.
      ~CancelOnExit() { result->cancelled = true; }
    } cancel{result};
    // Starts at -1 so that a count of 0 is reported once; afterwards only a changed count is
    // passed on.
    std::int64_t shown = -1;
    while (!result->done) {
      if (const std::int64_t received = result->received; received != shown) {
        shown = received;
        progress_->BytesReceived = received;
        progress_->BytesTotal = result->total;
        progress_->Text = HttpDownloader::ProgressText(received, result->total, &progress_->Percentage);
        OnProgress(*progress_);
      }
      co_await engine::NextFrame{};
    }
    if (!result->isOK) {
      Fail(url + ": " + result->error);
      co_return;
    }
  }
  // The cursor stood at the last step that had an archive, which need not be the target version.
  version = newVersion.version;
  if (!EveryChangeStaged(&why)) {
    Fail(why);
    co_return;
  }
  OnComplete();
}

void KoAssetUpdator::OnComplete() { engine::Routines::Start(CompleteRoutine(), this); }

engine::Routine KoAssetUpdator::CompleteRoutine() {
  // Digests and moves take a while for large archives: off the main thread too.
  struct Result {
    std::atomic<bool> done{false};
    std::string error;
  };
  auto result = std::make_shared<Result>();
  // The worker gets its own copies of the manifest, its text and the signature, so it does not
  // depend on this object staying alive.
  std::thread([result, text = manifestText_, signature = signature_, manifest = newVersion] {
    ContentCommit::Commit(text, signature, manifest, &result->error);
    result->done = true;
  }).detach();
  while (!result->done) co_await engine::NextFrame{};
  if (!result->error.empty()) {
    Fail("the update cannot be recorded: " + result->error);
    co_return;
  }
  // Called only after the commit has reported no error, so listeners can rely on the new content
  // being recorded.
  if (onComplete) onComplete();
  engine::Log::Info("Update OnComplete");
}

void KoAssetUpdator::Fail(std::string why) {
  failure = std::move(why);
  engine::Log::Error("content update failed: {}", failure);
  std::error_code ec;
  // A journal means a commit has begun, and the staged files may still be needed to finish it at
  // the next start. Without one they are only leftovers and are removed.
  if (!unzipPath.empty() && !fs::exists(ContentCommit::JournalPath(), ec)) {
    fs::remove_all(ContentCommit::StagingFolder(), ec);
  }
  // Comes last, so that a handler can already read the reason from failure.
  OnFailed();
}

void KoAssetUpdator::OnFailed() {
  if (onFieled) onFieled();
}

void KoAssetUpdator::OnProgress(ProgressEventArgsEx& args) {
  if (onProgress) onProgress(args);
}

}  // namespace content
