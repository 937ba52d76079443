/*
 * Runs a blocking GET as a chain of single requests on one curl handle, following redirects itself
 * so that each target is judged first. Run gives every request a fresh Hop, which curl hands back
 * to OnBody for arriving data and to OnTick for the time limits. A callback that ends a request
 * over a limit or a failed sink leaves a flag there, since curl's own code would only say that a
 * callback gave up. Run then turns flags, code and status into an Outcome or goes round again.
 */
#include "client/content/http_transfer.h"

#include <curl/curl.h>

#include <chrono>
#include <limits>
#include <memory>
#include <mutex>

#include <fmt/format.h>

namespace content {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kChunk = 1024;

// Run may be entered by several threads at once; call_once makes the others wait until the first
// has finished curl's global setup.
void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlParts {
  std::string scheme;
  std::string host;
};

// Scheme and host come back in lower case, so hosts written "Host" and "host" compare equal. An
// address without a scheme gives nothing.
std::optional<UrlParts> Parse(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  UrlParts parts;
  for (auto [part, out] : {std::pair{CURLUPART_SCHEME, &parts.scheme}, std::pair{CURLUPART_HOST, &parts.host}}) {
    char* text = nullptr;
    if (curl_url_get(handle.get(), part, &text, 0) != CURLUE_OK) return std::nullopt;
    *out = text;
    curl_free(text);
    for (char& c : *out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return parts;
}

// One hop: a single request without following redirects.
struct Hop {
  // These pointers are borrowed from Run and outlive the request. `progress` points to a function
  // that may be empty and `cancelled` may be null, so both are tested before use.
  const HttpOptions* options = nullptr;
  CURL* curl = nullptr;
  const HttpTransfer::Sink* sink = nullptr;
  const HttpTransfer::Progress* progress = nullptr;
  const std::atomic<bool>* cancelled = nullptr;
  bool statusChecked = false;
  bool dropBody = false;
  bool tooLarge = false;
  bool sinkFailed = false;
  bool stalled = false;
  bool tooSlow = false;
  std::uint64_t received = 0;
  std::int64_t total = 0;
  // Both clocks start with the request, so waiting for the connection and the headers counts as
  // silence too.
  Clock::time_point lastData = Clock::now();
  Clock::time_point windowStart = Clock::now();
  std::uint64_t windowBytes = 0;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& h = *static_cast<Hop*>(user);
  const std::size_t n = size * count;
  h.lastData = Clock::now();
  if (!h.statusChecked) {
    h.statusChecked = true;
    long status = 0;
    curl_easy_getinfo(h.curl, CURLINFO_RESPONSE_CODE, &status);
    h.dropBody = status >= 300;
    curl_off_t length = -1;
    curl_easy_getinfo(h.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // A length outside 1 to 2147483647 is reported as 0, so a 3 GiB body shows progress without a
    // total.
    h.total = length >= 1 && length <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int64_t>(length) : 0;
    // A body announced as too large fails before the sink sees a byte. Without an announced length
    // curl gives -1, and the running check below has to catch it.
    if (!h.dropBody && h.options->maxBodyBytes && length > 0 &&
        static_cast<std::uint64_t>(length) > h.options->maxBodyBytes) {
      h.tooLarge = true;
      return 0;
    }
  }
  if (h.dropBody) return n;  // an error page or a redirect: read and dropped
  // With a cap of 1000, 900 received and a block of 200, the sum 1100 is over: the whole block is
  // withheld and the sink keeps its 900 bytes.
  if (h.options->maxBodyBytes && h.received + n > h.options->maxBodyBytes) {
    h.tooLarge = true;
    return 0;
  }
  if (!(*h.sink)(reinterpret_cast<const std::uint8_t*>(data), n)) {
    h.sinkFailed = true;
    return 0;
  }
  // The sink has the whole block by now; only the reporting is split. A first block of 2500 bytes
  // gives calls with 1024, 2048 and 2500.
  for (std::size_t done = 0; done < n;) {
    const std::size_t piece = std::min(kChunk, n - done);
    h.received += piece;
    done += piece;
    if (*h.progress) (*h.progress)(static_cast<std::int64_t>(h.received), h.total);
  }
  return n;
}

int OnTick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& h = *static_cast<Hop*>(user);
  // Cancelling sets no flag, so Run reports it with curl's own text for an aborted transfer.
  if (h.cancelled && h.cancelled->load()) return 1;
  const auto now = Clock::now();
  const HttpOptions& o = *h.options;
  if (o.stallTimeoutMs > 0 && now - h.lastData > std::chrono::milliseconds(o.stallTimeoutMs)) {
    h.stalled = true;
    return 1;
  }
  if (o.minBytesPerSecond > 0 && o.rateWindowMs > 0 &&
      now - h.windowStart >= std::chrono::milliseconds(o.rateWindowMs)) {
    // 1000 bytes a second over 30000 ms need 30000 bytes. A window that passes is followed by a
    // new one, counted from the bytes received so far.
    const std::uint64_t needed = o.minBytesPerSecond * static_cast<std::uint64_t>(o.rateWindowMs) / 1000;
    if (h.received - h.windowBytes < needed) {
      h.tooSlow = true;
      return 1;
    }
    h.windowStart = now;
    h.windowBytes = h.received;
  }
  return 0;
}

}  // namespace

std::optional<std::string> HttpTransfer::RefusedRedirect(const std::string& from, const std::string& to) {
  auto a = Parse(from);
  auto b = Parse(to);
  if (!a || !b) return "the address cannot be read";
  if (b->scheme != "http" && b->scheme != "https") return "it is not HTTP";
  if (a->scheme == "https" && b->scheme != "https") return "it leads from https to http";
  if (a->host != b->host) return "it leads to another host (" + b->host + ")";
  return std::nullopt;
}

HttpTransfer::Outcome HttpTransfer::Run(const std::string& url, const HttpOptions& options, const Sink& sink,
                                        const Progress& progress, const std::atomic<bool>* cancelled) {
  GlobalInitOnce();
  Outcome outcome;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    outcome.error = "curl_easy_init failed";
    return outcome;
  }
  const auto started = Clock::now();
  std::string current = url;
  // `hops` counts the redirects already followed: with a limit of 5 a sixth request is still made,
  // and a redirect in its answer fails.
  for (int hops = 0;; ++hops) {
    Hop hop;
    hop.options = &options;
    hop.curl = curl.get();
    hop.sink = &sink;
    hop.progress = &progress;
    hop.cancelled = cancelled;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    long remainingMs = 0;
    if (options.totalTimeoutMs > 0) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
      // The total limit spans all hops, so each gets what is left. curl reads 0 as no limit, hence
      // the floor: 10000 ms allowed and 10200 spent would give -200 and become 1.
      remainingMs = std::max<long>(1, options.totalTimeoutMs - static_cast<long>(spent));
    }
    curl_easy_setopt(c, CURLOPT_URL, current.c_str());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, remainingMs);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &hop);
    // curl calls OnTick only with this switched off; without it the stall, rate and cancel checks
    // would not run.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnTick);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &hop);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024L);

    const CURLcode code = curl_easy_perform(c);
    if (hop.tooLarge) {
      outcome.error = fmt::format("the body is larger than {} bytes", options.maxBodyBytes);
    } else if (hop.sinkFailed) {
      outcome.error = "the body cannot be stored";
    } else if (hop.stalled) {
      outcome.error = fmt::format("nothing received for {} ms", options.stallTimeoutMs);
    } else if (hop.tooSlow) {
      outcome.error =
          fmt::format("fewer than {} bytes a second over {} ms", options.minBytesPerSecond, options.rateWindowMs);
    } else if (code == CURLE_OPERATION_TIMEDOUT && options.totalTimeoutMs > 0 &&
               Clock::now() - started >= std::chrono::milliseconds(options.totalTimeoutMs)) {
      // curl uses the same code for an expired connect timeout, so the elapsed time decides;
      // otherwise curl's own text is reported below.
      outcome.error = fmt::format("not done within {} ms", options.totalTimeoutMs);
    } else if (code != CURLE_OK) {
      outcome.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    } else {
      long status = 0;
      curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
      char* location = nullptr;
      curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
      // curl gives the target as an absolute address even when the header was relative. A 3xx
      // answer without a target, such as 304, counts as an ordinary answer.
      if (status >= 300 && status < 400 && location) {
        // Copied because curl owns `location` and may free it when the handle is used again.
        const std::string next = location;
        if (auto why = RefusedRedirect(url, next)) {
          outcome.error = "redirect to " + next + " refused: " + *why;
        } else if (hops >= kMaxRedirects) {
          outcome.error = fmt::format("more than {} redirects", kMaxRedirects);
        } else {
          current = next;
          continue;
        }
        return outcome;
      }
      outcome.answered = true;
      outcome.status = status;
    }
    return outcome;
  }
}

}  // namespace content
