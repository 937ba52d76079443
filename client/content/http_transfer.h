#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "client/content/http_options.h"

namespace content {

// One HTTP GET on libcurl within the limits of `HttpOptions`, its body handed to a sink as it
// arrives. Error answers (status 400 and above) and redirect answers keep their bodies out of
// the sink. Blocking; any thread.
class HttpTransfer {
 public:
  struct Outcome {
    bool answered = false;  // an HTTP answer was read whole
    long status = 0;
    std::string error;  // why there is no answer
  };
  // False stops the transfer (a write failed).
  using Sink = std::function<bool(const std::uint8_t* data, std::size_t n)>;
  // Called per 1024 bytes received, with the total the answer announced (0: none).
  using Progress = std::function<void(std::int64_t received, std::int64_t total)>;

  static Outcome Run(const std::string& url, const HttpOptions& options, const Sink& sink,
                     const Progress& progress = nullptr, const std::atomic<bool>* cancelled = nullptr);

  // Why a redirect from `from` to `to` is not followed (another host, https to http, not
  // HTTP), or nothing.
  static std::optional<std::string> RefusedRedirect(const std::string& from, const std::string& to);

  static constexpr int kMaxRedirects = 5;
};

}  // namespace content
