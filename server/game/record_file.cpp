/*
 * Puts records on disk without replacing what is there, leaving that decision to single system
 * calls that create or fail as a whole (mkdir, renameat2), so no gap opens between a check and the
 * creation.
 */
#include "server/game/record_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "server/server_log.h"

namespace pawarena::server::game {

std::optional<std::filesystem::path> NewRecordRunFolder(const std::filesystem::path& base) {
  std::error_code ec;
  std::filesystem::create_directories(base, ec);
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  const std::string name = std::string("run-") + stamp + "-" + std::to_string(::getpid());
  // Two calls of one process within the same second build the same name, so the second takes "-1",
  // the next "-2", up to "-99".
  for (int n = 0; n < 100; ++n) {
    auto folder = base / (n == 0 ? name : name + "-" + std::to_string(n));
    // mkdir makes a new folder or fails: an existing one (or a link in its place) is not taken.
    if (::mkdir(folder.c_str(), 0755) == 0) return folder;
    if (errno != EEXIST) break;
  }
  LogError("cannot make a record folder below {}", base.string());
  return std::nullopt;
}

bool WriteNewFile(const std::filesystem::path& path, std::string_view text) {
  auto temp = path;
  temp += ".tmp" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* at = text.data();
  size_t left = text.size();
  // write may accept fewer bytes than asked, so the rest is tried again; an error leaves `left`
  // above 0, which stops the rename below and lets the temporary file be removed.
  while (left > 0) {
    const ssize_t n = ::write(fd, at, left);
    if (n <= 0) break;
    at += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
  if (left == 0 && ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

}  // namespace pawarena::server::game
