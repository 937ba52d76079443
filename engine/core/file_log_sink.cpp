/*
 * Appends formatted log lines to a file whose permissions are restricted first, flushing after
 * each so earlier lines are not left in the stream's buffer.
 */
#include "engine/core/file_log_sink.h"

#include "engine/core/console_log_sink.h"
#include "engine/core/private_file.h"

namespace engine {

bool FileLogSink::Open(const std::filesystem::path& path) {
  if (!EnsurePrivateFile(path)) return false;
  out_.open(path, std::ios::app);
  return out_.good();
}

void FileLogSink::Write(const LogLine& line) {
  if (!out_) return;
  out_ << FormatLogLine(line) << '\n';
  out_.flush();
}

}  // namespace engine
