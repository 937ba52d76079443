#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace content {

// The progress of one transfer or unpacking, updated in place and handed to every progress
// call. `Error` says, for the log, why a transfer failed.
struct ProgressEventArgsEx {
  double Percentage = 0;
  std::string Text;
  std::string Error;
  // The byte counts behind a download's text.
  std::int64_t BytesReceived = 0;
  std::int64_t BytesTotal = 0;
  std::function<void(std::vector<std::uint8_t>)> onComplete;
  // The HTTP status of an error answer; 0 when the transfer failed without one.
  std::function<void(int)> onFailed;
  std::function<void(ProgressEventArgsEx&)> onProgress;
};

}  // namespace content
