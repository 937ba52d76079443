#include "client/content/http_downloader.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "engine/core/log.h"

namespace content {
namespace {

constexpr std::size_t kChunk = 1024;

void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What one transfer ended with.
struct Outcome {
  bool answered = false;  // an HTTP answer was read whole
  long status = 0;
  std::vector<std::uint8_t> body;
  std::string error;
};

struct TransferState {
  const HttpOptions* options = nullptr;
  CURL* curl = nullptr;
  Outcome* outcome = nullptr;
  std::function<void(std::int64_t received, std::int64_t total)> onChunk;
  const std::atomic<bool>* cancelled = nullptr;
  bool sizeChecked = false;
  bool tooLarge = false;
  bool isError = false;
  std::int64_t received = 0;
  std::int64_t total = 0;
  std::chrono::steady_clock::time_point lastData = std::chrono::steady_clock::now();
  bool stalled = false;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& s = *static_cast<TransferState*>(user);
  const std::size_t n = size * count;
  s.lastData = std::chrono::steady_clock::now();
  if (!s.sizeChecked) {
    s.sizeChecked = true;
    long status = 0;
    curl_easy_getinfo(s.curl, CURLINFO_RESPONSE_CODE, &status);
    s.isError = status >= 400;
    curl_off_t length = -1;
    curl_easy_getinfo(s.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    s.total = length >= 1 && length <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int64_t>(length) : 0;
    if (!s.isError && s.options->maxBodyBytes && length > 0 &&
        static_cast<std::uint64_t>(length) > s.options->maxBodyBytes) {
      s.tooLarge = true;
      return 0;
    }
  }
  if (s.isError) return n;  // an error page: read and dropped
  if (s.options->maxBodyBytes && s.outcome->body.size() + n > s.options->maxBodyBytes) {
    s.tooLarge = true;
    return 0;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  for (std::size_t done = 0; done < n;) {
    const std::size_t piece = std::min(kChunk, n - done);
    s.outcome->body.insert(s.outcome->body.end(), bytes + done, bytes + done + piece);
    s.received += static_cast<std::int64_t>(piece);
    done += piece;
    if (s.onChunk) s.onChunk(s.received, s.total);
  }
  return n;
}

int OnTick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& s = *static_cast<TransferState*>(user);
  if (s.cancelled && s.cancelled->load()) return 1;
  if (s.options->stallTimeoutMs > 0 &&
      std::chrono::steady_clock::now() - s.lastData > std::chrono::milliseconds(s.options->stallTimeoutMs)) {
    s.stalled = true;
    return 1;
  }
  return 0;
}

Outcome Transfer(const std::string& url, const HttpOptions& options,
                 std::function<void(std::int64_t, std::int64_t)> onChunk,
                 const std::atomic<bool>* cancelled = nullptr) {
  GlobalInitOnce();
  Outcome outcome;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    outcome.error = "curl_easy_init failed";
    return outcome;
  }
  TransferState state;
  state.options = &options;
  state.curl = curl.get();
  state.outcome = &outcome;
  state.onChunk = std::move(onChunk);
  state.cancelled = cancelled;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnTick);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &state);
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024L);

  const CURLcode code = curl_easy_perform(c);
  if (state.tooLarge) {
    outcome.error = fmt::format("the body is larger than {} bytes", options.maxBodyBytes);
  } else if (state.stalled) {
    outcome.error = fmt::format("nothing received for {} ms", options.stallTimeoutMs);
  } else if (code != CURLE_OK) {
    outcome.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
  } else {
    outcome.answered = true;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &outcome.status);
  }
  if (!outcome.answered || outcome.status >= 400) outcome.body.clear();
  return outcome;
}

std::string StatusName(long status) { return fmt::format("HTTP {}", status); }

// Hands an outcome to the record's callbacks as the blocking and the frame-driven variants do.
void Finish(const std::string& url, Outcome& outcome, ProgressEventArgsEx& args) {
  if (outcome.answered && outcome.status < 400) {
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
  if (args.onFailed) args.onFailed(outcome.answered ? static_cast<int>(outcome.status) : 0);
}

}  // namespace

std::string HttpDownloader::ProgressText(std::int64_t received, std::int64_t total, double* percentage) {
  const std::int64_t percent = total >= 1 ? received * 100 / total : 0;
  if (percentage) *percentage = static_cast<double>(percent);
  return percent > 0 ? fmt::format("{}KB/{}KB({}%)", received / 1024, total / 1024, percent)
                     : fmt::format("{}KB/{}KB", received / 1024, total / 1024);
}

void HttpDownloader::Download(const std::string& url, ProgressEventArgsEx& args, const HttpOptions& options) {
  std::function<void(std::int64_t, std::int64_t)> onChunk;
  if (args.onProgress) {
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

engine::Routine HttpDownloader::DownloadFileAsync(std::string url, std::shared_ptr<ProgressEventArgsEx> args,
                                                  HttpOptions options) {
  struct Shared {
    std::atomic<std::int64_t> received{0};
    std::atomic<std::int64_t> total{0};
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};
    Outcome outcome;
  };
  auto shared = std::make_shared<Shared>();
  // Detached: a routine that ends early (its owner destroyed) cancels the transfer and does
  // not wait for it.
  std::thread([url, options, shared] {
    shared->outcome = Transfer(
        url, options,
        [&shared = *shared](std::int64_t received, std::int64_t total) {
          shared.total = total;
          shared.received = received;
        },
        &shared->cancelled);
    shared->done = true;
  }).detach();
  struct CancelOnExit {
    std::shared_ptr<Shared> shared;
    ~CancelOnExit() { shared->cancelled = true; }
  } cancel{shared};

  std::int64_t shown = 0;
  engine::WaitBriefly(shared->done);
  for (;;) {
    const bool done = shared->done.load();
    const std::int64_t received = shared->received.load();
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
  if (outcome.status == 200) {
    result.data = std::move(outcome.body);
  } else if (outcome.status >= 400) {
    engine::Log::Warning("DownloadFile Error {}", StatusName(outcome.status));
  }
  return result;
}

}  // namespace content
