#include "client/content/ko_asset_updator.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "client/content/ko_asset_helper.h"
#include "client/content/ko_asset_manager.h"
#include "client/content/md5.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/routine/routines.h"

namespace content {
namespace {

namespace fs = std::filesystem;

// Moves every file of the staging folder into the data folder, then writes the manifest.
bool Commit(const fs::path& data, const fs::path& staging, const std::string& manifestJson, std::string* error) {
  std::error_code ec;
  if (fs::is_directory(staging, ec)) {
    for (const auto& entry : fs::directory_iterator(staging, ec)) {
      if (!entry.is_regular_file()) continue;
      fs::rename(entry.path(), data / entry.path().filename(), ec);
      if (ec) {
        *error = "cannot move " + entry.path().string() + ": " + ec.message();
        return false;
      }
    }
  }
  if (!KoAssetHelper::WriteFileAtomic(KoAssetHelper::CurVersionPath(), manifestJson, error)) return false;
  fs::remove_all(staging, ec);
  fs::remove(data / KoAssetUpdator::kJournal, ec);
  return true;
}

struct StepResult {
  std::atomic<bool> done{false};
  std::atomic<std::int64_t> received{0};
  std::atomic<std::int64_t> total{0};
  bool isOK = false;
  std::string error;
};

}  // namespace

void KoAssetUpdator::RecoverInterruptedUpdate() {
  const fs::path data = engine::Application::dataPath();
  const fs::path staging = data / kStagingFolder;
  std::error_code ec;
  if (auto journal = KoAssetHelper::ReadFile(data / kJournal)) {
    if (KoBundleVersion::Parse(*journal, KoAssetHelper::GetHotfixUrl())) {
      engine::Log::Info("finishing the content update that was cut short");
      std::string why;
      if (!Commit(data, staging, *journal, &why)) engine::Log::Error("content update: {}", why);
      return;
    }
    fs::remove(data / kJournal, ec);
  }
  if (fs::exists(staging, ec)) {
    engine::Log::Info("dropping the files of a content update that was cut short; it starts again");
    fs::remove_all(staging, ec);
  }
}

std::string KoAssetUpdator::StagingPath() const { return unzipPath + kStagingFolder + "/"; }

void KoAssetUpdator::CheckUpdator() {
  unzipPath = engine::Application::dataPath().string() + "/";
  failure.clear();
  progress_ = std::make_shared<ProgressEventArgsEx>();
  progress_->onProgress = [this](ProgressEventArgsEx& args) { OnProgress(args); };
  KoAssetManager::Instance()->Init([this] { StartDownload(); }, progress_,
                                   [this](const std::string& why) { Fail(why); });
}

void KoAssetUpdator::StartDownload() {
  curVersion = KoAssetManager::Instance()->bundleVersion;
  hotfix_url = curVersion.hotfix_url;
  version = curVersion.version;
  DownloadVersionFile();
}

std::string KoAssetUpdator::GetNextVersion() {
  KoAssetHelper::CalcVersion(version, 1);
  return version;
}

void KoAssetUpdator::DownloadVersionFile() { engine::Routines::Start(DownloadVersionFileRoutine(), this); }

void KoAssetUpdator::DownloadFiles() { engine::Routines::Start(DownloadFilesRoutine(), this); }

engine::Routine KoAssetUpdator::DownloadVersionFileRoutine() {
  auto args = std::make_shared<ProgressEventArgsEx>();
  args->onProgress = [this](ProgressEventArgsEx& a) { OnProgress(a); };
  bool received = false;
  std::vector<std::uint8_t> body;
  int failedCode = -1;
  args->onComplete = [&](std::vector<std::uint8_t> bytes) {
    received = true;
    body = std::move(bytes);
  };
  args->onFailed = [&](int code) { failedCode = code; };
  co_await HttpDownloader::DownloadFileAsync(hotfix_url + "abversion", args, download);
  if (!received) {
    engine::Log::Info("下载version信息失败,应该提示然后退出");
    Fail("the server manifest " + hotfix_url + "abversion: " + args->Error + " (code " + std::to_string(failedCode) +
         ")");
    co_return;
  }
  std::string why;
  auto parsed = KoBundleVersion::Parse(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()),
                                       KoAssetHelper::GetHotfixUrl(), &why);
  if (!parsed) {
    engine::Log::Info("下载version信息失败,应该提示然后退出");
    Fail("the server manifest " + hotfix_url + "abversion: " + why);
    co_return;
  }
  newVersion = std::move(*parsed);
  DownloadFiles();
}

engine::Routine KoAssetUpdator::DownloadFilesRoutine() {
  std::error_code ec;
  fs::remove_all(StagingPath(), ec);
  for (int steps = 0; version != newVersion.version; ++steps) {
    if (steps >= kMaxSteps) {
      Fail("version " + newVersion.version + " is not reached from " + curVersion.version + " in " +
           std::to_string(kMaxSteps) + " steps");
      co_return;
    }
    if (version.size() == newVersion.version.size() && !KoAssetHelper::IsGreater(newVersion.version, version)) {
      Fail("the server's version " + newVersion.version + " is not above " + version);
      co_return;
    }
    const std::string before = version;
    if (GetNextVersion() == before) {
      Fail("version " + before + " cannot be stepped");
      co_return;
    }
    const std::string url = hotfix_url + version + ".zip";
    engine::Log::Info("content update: {}", url);
    const std::string staging = StagingPath();
    const HttpOptions options = download;
    auto step = std::make_shared<StepResult>();
    std::thread([url, staging, options, step] {
      ProgressEventArgsEx args;
      // The figures cross to the main thread through atomics; the text is made there.
      args.onProgress = [&step = *step](ProgressEventArgsEx& a) {
        step.total = a.BytesTotal;
        step.received = a.BytesReceived;
      };
      args.onComplete = [&](std::vector<std::uint8_t> body) {
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(body));
        step->isOK = KoAssetHelper::Unzip(bytes, staging, &step->error);
      };
      args.onFailed = [&](int code) {
        step->isOK = code == 404;
        step->error = args.Error;
      };
      HttpDownloader::Download(url, args, options);
      step->done = true;
    }).detach();
    std::int64_t shown = -1;
    while (!step->done) {
      if (const std::int64_t received = step->received; received != shown) {
        shown = received;
        progress_->Text = HttpDownloader::ProgressText(received, step->total, &progress_->Percentage);
        OnProgress(*progress_);
      }
      co_await engine::NextFrame{};
    }
    if (!step->isOK) {
      Fail(url + ": " + step->error);
      co_return;
    }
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
  const fs::path data = engine::Application::dataPath();
  const std::string json = newVersion.ToJson();
  std::thread([result, data, json, staging = StagingPath(), manifest = newVersion] {
    if (VerifyStaged(staging, manifest, &result->error) &&
        KoAssetHelper::WriteFileAtomic(data / kJournal, json, &result->error)) {
      Commit(data, data / kStagingFolder, json, &result->error);
    }
    result->done = true;
  }).detach();
  engine::WaitBriefly(result->done);
  while (!result->done) co_await engine::NextFrame{};
  if (!result->error.empty()) {
    Fail("the update cannot be recorded: " + result->error);
    co_return;
  }
  if (onComplete) onComplete();
  engine::Log::Info("Update OnComplete");
}

bool KoAssetUpdator::VerifyStaged(const std::string& staging, const KoBundleVersion& newVersion, std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(staging, ec)) return true;
  for (const auto& entry : fs::directory_iterator(staging, ec)) {
    const std::string name = entry.path().filename().string();
    auto it = newVersion.bundles.find(name);
    if (it == newVersion.bundles.end()) continue;
    const auto size = static_cast<std::int64_t>(entry.file_size(ec));
    const auto digest = Md5OfFile(entry.path());
    if (size != it->second.size || !digest || *digest != it->second.md5) {
      *error = "bundle " + name + " does not match the server's manifest (size " + std::to_string(size) + ", md5 " +
               digest.value_or("?") + ")";
      return false;
    }
  }
  return true;
}

void KoAssetUpdator::Fail(std::string why) {
  failure = std::move(why);
  engine::Log::Error("content update failed: {}", failure);
  std::error_code ec;
  if (!unzipPath.empty()) fs::remove_all(StagingPath(), ec);
  OnFailed();
}

void KoAssetUpdator::OnFailed() {
  if (onFieled) onFieled();
}

void KoAssetUpdator::OnProgress(ProgressEventArgsEx& args) {
  if (onProgress) onProgress(args);
}

}  // namespace content
