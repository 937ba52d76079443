#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "client/content/http_options.h"
#include "client/content/http_result.h"
#include "client/content/http_transfer.h"
#include "client/content/progress_event_args_ex.h"
#include "engine/routine/routine.h"

namespace content {

// Whole-file GETs into memory on libcurl. Progress is reported per 1024 bytes received as
// "{received KB}KB/{total KB}KB({percent}%)". An error answer reaches `onFailed` with its
// status, a transfer that ends without an answer (no connection, a time-out, a broken or
// oversized body) with 0; nothing is retried or resumed.
class HttpDownloader {
 public:
  // Blocking: runs the transfer on the calling thread, which all callbacks run on; returns
  // after `onComplete` or `onFailed` has returned.
  static void Download(const std::string& url, ProgressEventArgsEx& args, const HttpOptions& options = {});

  // Frame-driven: the transfer runs on a worker, the callbacks on the main thread (progress at
  // most once a frame, with the latest figures); the routine ends after the last callback.
  static engine::Routine DownloadFileAsync(std::string url, std::shared_ptr<ProgressEventArgsEx> args,
                                           HttpOptions options = {});
  // The same without a progress record: the body is read and dropped.
  static engine::Routine DownloadFileAsync(std::string url);

  // Blocking GET returning the status and, for 200, the body.
  static HttpResult DownloadFile(const std::string& url, const HttpOptions& options = {});

  // Blocking: streams the body into the file `path` (replaced), digesting it as it comes.
  // The file is removed unless the answer was a success read whole.
  struct FileResult {
    bool ok = false;
    bool answered = false;
    int status = 0;
    std::int64_t size = 0;
    std::string sha256;
    std::string error;
  };
  static FileResult DownloadToFile(const std::string& url, const std::filesystem::path& path,
                                   const HttpOptions& options, const HttpTransfer::Progress& progress = nullptr,
                                   const std::atomic<bool>* cancelled = nullptr);

  // The progress text of `received` of `total` bytes, and the percentage it shows.
  static std::string ProgressText(std::int64_t received, std::int64_t total, double* percentage = nullptr);
};

}  // namespace content
