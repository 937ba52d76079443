/*
 * Performs one blocking GET with libcurl and gathers the answer in memory. HttpGet makes a new
 * easy handle for each call, has AppendBody collect the body, and then tells transfer failures,
 * HTTP error statuses and success apart.
 */
#include "client/app/http_get.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace app {
namespace {

// libcurl may call this many times for one body, and it aborts the transfer when the returned
// count differs from the bytes offered.
std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Concurrent first callers wait in call_once until the initialisation is done, so none of them
// creates a handle too early.
void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpGetResult HttpGet(const std::string& url, const HttpGetOptions& options) {
  GlobalInitOnce();
  HttpGetResult result;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    result.error = "curl_easy_init failed";
    return result;
  }
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its timeouts, which does not suit calls from worker
  // threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &AppendBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &result.body);

  CURLcode code = curl_easy_perform(curl.get());
  if (code != CURLE_OK) {
    // The buffer has the more detailed text, but libcurl does not fill it for every error.
    result.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    return result;
  }
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.status);
  // To libcurl an error status is still a completed transfer, so it is sorted out here; the body
  // that came with it stays in the result.
  if (result.status >= 400) {
    result.error = "HTTP/1.1 " + std::to_string(result.status);
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace app
