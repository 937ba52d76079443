#pragma once

#include <string>

namespace app {

struct HttpGetOptions {
  long connectTimeoutMs = 15000;
  long totalTimeoutMs = 30000;
};

// What a GET into memory ended with. `ok` is false on a network failure or an HTTP error
// status (400 and above); `error` then says which.
struct HttpGetResult {
  bool ok = false;
  long status = 0;
  std::string body;
  std::string error;
};

// A blocking GET with libcurl; call it on a worker thread.
HttpGetResult HttpGet(const std::string& url, const HttpGetOptions& options = {});

}  // namespace app
