/*
 * Creates or replaces owner-only files through POSIX calls, reporting failure as false.
 */
#include "engine/core/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace engine {

bool EnsurePrivateFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The mode passed to open applies only to a newly created file, so an existing one is narrowed
  // here.
  const bool ok = ::fchmod(fd, 0600) == 0;
  ::close(fd);
  return ok;
}

bool WritePrivateFile(const std::filesystem::path& path, std::string_view text) {
  auto temp = path;
  temp += ".tmp";
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const char* at = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, at, left);
    if (n <= 0) break;
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  // An incomplete write counts as failure. Syncing before the rename keeps the final name from
  // pointing at data not yet on disk.
  const bool written = left == 0 && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace engine
