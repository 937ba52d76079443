/*
 * Fetches a URL whole over HTTP and gives the result to callbacks, to a return value or to a file.
 * The in-memory variants go through Transfer, which gathers the body into an Outcome; Finish turns
 * that into an onComplete or onFailed call, while DownloadFile builds its own result.
 * DownloadToFile drives HttpTransfer directly, writing and digesting chunks as they come. The
 * frame-driven variant runs the transfer on a detached thread and shares atomics with a routine
 * that polls them once a frame.
 */
#include "client/content/http_downloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "client/content/http_transfer.h"
#include "client/content/sha256.h"
#include "engine/core/log.h"

namespace content {
namespace {

// What one transfer ended with.
struct Outcome {
  bool answered = false;  // an HTTP answer was read whole
  // Finish and DownloadFile read the status only after checking `answered`.
  long status = 0;
  std::vector<std::uint8_t> body;
  std::string error;
};

bool IsSuccess(long status) { return status >= 200 && status < 300; }

Outcome Transfer(const std::string& url, const HttpOptions& options, HttpTransfer::Progress onChunk,
                 const std::atomic<bool>* cancelled = nullptr) {
  Outcome outcome;
  auto result = HttpTransfer::Run(
      url, options,
      [&outcome](const std::uint8_t* data, std::size_t n) {
        outcome.body.insert(outcome.body.end(), data, data + n);
        return true;
      },
      onChunk, cancelled);
  outcome.answered = result.answered;
  outcome.status = result.status;
  outcome.error = std::move(result.error);
  // A partial body or an error page must not pass for content, so only a 2xx answer read whole
  // keeps its bytes.
  if (!outcome.answered || !IsSuccess(outcome.status)) outcome.body.clear();
  return outcome;
}

std::string StatusName(long status) { return fmt::format("HTTP {}", status); }

// Hands an outcome to the record's callbacks as the blocking and the frame-driven variants do.
void Finish(const std::string& url, Outcome& outcome, ProgressEventArgsEx& args) {
  if (outcome.answered && IsSuccess(outcome.status)) {
    if (args.onComplete) args.onComplete(std::move(outcome.body));
    return;
  }
  if (outcome.answered) {
    args.Error = StatusName(outcome.status);
    engine::Log::Info("ex : {} {}", url, args.Error);
    engine::Log::Warning("DownloadFile Error {}", args.Error);
  } else {
    args.Error = outcome.error;
    engine::Log::Warning("DownloadFile Error {}: {}", url, outcome.error);
  }
  // The record's Error is filled in before this call, so the handler can read the reason there;
  // code 0 means that no whole answer came.
  if (args.onFailed) args.onFailed(outcome.answered ? static_cast<int>(outcome.status) : 0);
}

}  // namespace

// The percentage is cut to a whole number: 1024 of 3000 bytes is 102400 / 3000 = 34. An unknown
// total (0) gives 0, and so does an early share below one percent; in both cases the text leaves
// the percentage out.
std::string HttpDownloader::ProgressText(std::int64_t received, std::int64_t total, double* percentage) {
  const std::int64_t percent = total >= 1 ? received * 100 / total : 0;
  if (percentage) *percentage = static_cast<double>(percent);
  return percent > 0 ? fmt::format("{}KB/{}KB({}%)", received / 1024, total / 1024, percent)
                     : fmt::format("{}KB/{}KB", received / 1024, total / 1024);
}

void HttpDownloader::Download(const std::string& url, ProgressEventArgsEx& args, const HttpOptions& options) {
  std::function<void(std::int64_t, std::int64_t)> onChunk;
  if (args.onProgress) {
    // Capturing the record by reference works because Transfer blocks until the last chunk has
    // been reported.
    onChunk = [&args](std::int64_t received, std::int64_t total) {
      args.BytesReceived = received;
      args.BytesTotal = total;
      args.Text = ProgressText(received, total, &args.Percentage);
      args.onProgress(args);
    };
  }
  Outcome outcome = Transfer(url, options, std::move(onChunk));
  Finish(url, outcome, args);
}

// The parameters are taken by value because the routine outlives the call: they must still exist
// after each suspension.
engine::Routine HttpDownloader::DownloadFileAsync(std::string url, std::shared_ptr<ProgressEventArgsEx> args,
                                                  HttpOptions options) {
  struct Shared {
    std::atomic<std::int64_t> received{0};
    std::atomic<std::int64_t> total{0};
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};
    // Not atomic: the worker writes it before setting `done`, and the routine reads it only after
    // seeing `done`.
    Outcome outcome;
  };
  auto shared = std::make_shared<Shared>();
  // Detached: a routine that ends early (its owner destroyed) cancels the transfer and does
  // not wait for it.
  std::thread([url, options, shared] {
    shared->outcome = Transfer(
        url, options,
        [&shared = *shared](std::int64_t received, std::int64_t total) {
          // The total is stored before the received count and the routine loads them in the
          // opposite order, so a new count comes with a total at least as recent.
          shared.total = total;
          shared.received = received;
        },
        &shared->cancelled);
    shared->done = true;
  }).detach();
  struct CancelOnExit {
    std::shared_ptr<Shared> shared;
    // Runs when the routine ends and also when its frame is destroyed while suspended. The worker
    // holds its own reference to the shared state, so it can still finish its writes afterwards.
    ~CancelOnExit() { shared->cancelled = true; }
  } cancel{shared};

  std::int64_t shown = 0;
  for (;;) {
    // Read before the count: once `done` is seen, the count is final, so the last figures are
    // reported before the loop ends. In the opposite order they could be missed.
    const bool done = shared->done.load();
    const std::int64_t received = shared->received.load();
    // Frames without new bytes report nothing, and an empty body causes no progress call at all.
    if (received != shown && args->onProgress) {
      shown = received;
      args->BytesReceived = received;
      args->BytesTotal = shared->total.load();
      args->Text = ProgressText(received, shared->total.load(), &args->Percentage);
      args->onProgress(*args);
    }
    if (done) break;
    co_await engine::NextFrame{};
  }
  Finish(url, shared->outcome, *args);
}

engine::Routine HttpDownloader::DownloadFileAsync(std::string url) {
  return DownloadFileAsync(std::move(url), std::make_shared<ProgressEventArgsEx>());
}

HttpResult HttpDownloader::DownloadFile(const std::string& url, const HttpOptions& options) {
  engine::Log::Info("url : {}", url);
  HttpResult result;
  Outcome outcome = Transfer(url, options, nullptr);
  if (!outcome.answered) {
    engine::Log::Warning("DownloadFile Error {}: {}", url, outcome.error);
    return result;
  }
  result.code = static_cast<int>(outcome.status);
  // Narrower than IsSuccess: a 204 or 206, say, returns its code without data.
  if (outcome.status == 200) {
    result.data = std::move(outcome.body);
  } else {
    engine::Log::Warning("DownloadFile Error {}", StatusName(outcome.status));
  }
  return result;
}

HttpDownloader::FileResult HttpDownloader::DownloadToFile(const std::string& url, const std::filesystem::path& path,
                                                          const HttpOptions& options,
                                                          const HttpTransfer::Progress& progress,
                                                          const std::atomic<bool>* cancelled) {
  FileResult result;
  // Opening comes before the request, so an unwritable path costs no transfer. O_TRUNC empties an
  // existing file at once, which means a failed download does not keep the old content; O_NOFOLLOW
  // refuses a path whose last part is a symbolic link.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    result.error = "cannot write " + path.string() + ": " + std::strerror(errno);
    return result;
  }
  Sha256 digest;
  std::string writeError;
  auto outcome = HttpTransfer::Run(
      url, options,
      [&](const std::uint8_t* data, std::size_t n) {
        digest.Update(data, n);
        // Counts bytes received, which on a write error can exceed what reached the file.
        result.size += static_cast<std::int64_t>(n);
        // write may take fewer bytes than asked, so the loop advances until the chunk is used up;
        // a call interrupted by a signal is repeated.
        while (n > 0) {
          const ssize_t written = ::write(fd, data, n);
          if (written < 0 && errno == EINTR) continue;
          if (written < 0) {
            writeError = std::strerror(errno);
            // Returning false makes the transfer stop; the reason is kept in writeError for the
            // result.
            return false;
          }
          data += written;
          n -= static_cast<std::size_t>(written);
        }
        return true;
      },
      progress, cancelled);
  // Some file systems report a failed write only on close, so this must come before success is
  // decided. An earlier write error is kept, being nearer the cause.
  if (::close(fd) != 0 && writeError.empty()) writeError = std::strerror(errno);
  result.answered = outcome.answered;
  result.status = static_cast<int>(outcome.status);
  result.error = writeError.empty() ? outcome.error : outcome.error + " (" + writeError + ")";
  if (result.answered && IsSuccess(outcome.status) && writeError.empty()) {
    result.ok = true;
    result.sha256 = digest.HexDigest();
  } else {
    if (result.answered && result.error.empty()) result.error = StatusName(outcome.status);
    std::error_code ec;
    // The error_code overload does not throw, so a failed removal still lets the result be
    // returned.
    std::filesystem::remove(path, ec);
    engine::Log::Warning("DownloadFile Error {}: {}", url, result.error);
  }
  return result;
}

}  // namespace content
