/*
 * Locates content files, steps version numbers, and packs and unpacks zip archives. The unpacking
 * calls resolve the target folder to a canonical root and pass entries to ExtractEntry, which
 * tests each destination against that root and writes through a TemporaryFile. Calls that unpack a
 * whole archive run CheckArchive over all entries before the first is written, while UnzipEntry
 * relies on its caller for that. Failures go through Fail, which logs the reason and hands it
 * back. The static settings and the cached load path are shared by the whole process and have no
 * lock here.
 */
#include "client/content/ko_asset_helper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "client/content/ko_bundle_version.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reset_registry.h"
#include "engine/resources/zip_archive.h"

namespace content {

std::string KoAssetHelper::hotfix_url = "http://127.0.0.1:8080/content/";
std::filesystem::path KoAssetHelper::streamingPath;
std::string KoAssetHelper::publisherKey;
std::string KoAssetHelper::loadPath;

namespace {
// Puts the static settings back to their starting values. The base address is written out a second
// time and has to match the definition above; `loadPath` is private, so it is cleared through
// ResetCachedPaths.
const engine::ResetOnShutdown resetHelper{"content.KoAssetHelper", [] {
                                            KoAssetHelper::hotfix_url = "http://127.0.0.1:8080/content/";
                                            KoAssetHelper::streamingPath.clear();
                                            KoAssetHelper::publisherKey.clear();
                                            KoAssetHelper::ResetCachedPaths();
                                          }};
}  // namespace

namespace {

namespace fs = std::filesystem;

// Always returns false, so a caller can log, fill `error` and leave in one statement. `error` may
// be null.
bool Fail(std::string* error, std::string reason) {
  engine::Log::Error("{}", reason);
  if (error) *error = std::move(reason);
  return false;
}

// Empty parts are kept: "1..2" gives "1", "" and "2", and an empty text gives one empty part.
// RefusedEntryName and CalcVersion rely on seeing the parts as written.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// Compares whole path components, so "/data/content2" is not inside "/data/content", as a plain
// prefix test would say. Nothing is resolved here: links and ".." must be gone from both paths
// before the call. A path equal to the root counts as inside.
bool IsInside(const fs::path& root, const fs::path& path) {
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (r->empty() && std::next(r) == root.end()) return true;  // a trailing "/"
    if (p == path.end() || *r != *p) return false;
  }
  return true;
}

// The file `dest` (inside `root`) may be replaced: it is no link leading out of `root`.
bool SafeDestination(const fs::path& root, const fs::path& dest, std::string* why) {
  std::error_code ec;
  // weakly_canonical resolves links in the part that exists and accepts a tail that does not,
  // which is needed because the folder may not have been created yet.
  const fs::path parent = fs::weakly_canonical(dest.parent_path(), ec);
  if (ec || !IsInside(root, parent)) {
    *why = "its folder resolves outside " + root.string();
    return false;
  }
  // A link whose target stays inside the root is accepted; the later rename replaces the link
  // itself, not the file it points to.
  if (fs::is_symlink(fs::symlink_status(dest, ec))) {
    const fs::path target = fs::weakly_canonical(dest, ec);
    if (ec || !IsInside(root, target)) {
      *why = "it is a link leading outside " + root.string();
      return false;
    }
  }
  return true;
}

// Holds a new file beside its destination until Commit renames it into place. The order is
// construct, ok, Write as often as needed, then Commit once. If Commit is not reached or fails,
// the destructor removes the partial file and the destination keeps its old content.
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& dest) {
    std::random_device random;
    for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
      // Placed in the destination's own folder so that the rename stays within one file system.
      // For "a.ab" the name looks like ".a.ab.part123".
      path_ = dest.parent_path() / ("." + dest.filename().string() + ".part" + std::to_string(random() % 100000000));
      // O_EXCL makes the open fail if the name exists, so a file or link already there is not
      // written through. Only that failure is worth another random name; the loop gives up on
      // others.
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) error_ = std::strerror(errno);
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) {
      std::error_code ignored;
      fs::remove(path_, ignored);
    }
  }
  bool ok() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }
  bool Write(const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
      const ssize_t written = ::write(fd_, data, n);
      // write may take fewer bytes than asked, so the loop advances by what was taken, and a call
      // interrupted by a signal is repeated.
      if (written < 0) {
        if (errno == EINTR) continue;
        error_ = std::strerror(errno);
        return false;
      }
      data += written;
      n -= static_cast<std::size_t>(written);
    }
    return true;
  }
  bool Commit(const fs::path& dest) {
    // Closed before the rename because close can still report a failed write. Setting `fd_` to -1
    // keeps the destructor from closing the number again, when another thread may already own it.
    if (::close(fd_) != 0) {
      fd_ = -1;
      error_ = std::strerror(errno);
      return false;
    }
    fd_ = -1;
    std::error_code ec;
    fs::rename(path_, dest, ec);
    if (ec) {
      error_ = ec.message();
      return false;
    }
    kept_ = true;
    return true;
  }

 private:
  fs::path path_;
  int fd_ = -1;
  bool kept_ = false;
  std::string error_;
};

// Creates the folder if needed and returns it with links resolved, the form IsInside needs for its
// root. An empty path means failure, already logged.
fs::path CanonicalFolder(const std::string& unzipPath, std::string* error) {
  std::error_code ec;
  fs::create_directories(unzipPath, ec);
  fs::path root = fs::canonical(unzipPath, ec);
  if (ec) Fail(error, "unzip: the folder " + unzipPath + " cannot be used: " + ec.message());
  return ec ? fs::path() : root;
}

// Expects an entry that has passed CheckArchive. With `keepFolders` false the file lands directly
// in the root: "a/b.ab" becomes "b.ab", and a later entry with the same bare name replaces the
// earlier one.
bool ExtractEntry(const engine::ZipReader& reader, std::size_t i, const fs::path& root, bool keepFolders,
                  std::string* error) {
  std::error_code ec;
  const auto& entry = reader.entry(i);
  const fs::path stored(entry.name);
  const fs::path folder = root / stored.parent_path();
  if (!stored.parent_path().empty() && !fs::exists(folder, ec)) {
    std::string why;
    // SafeDestination judges the parent of the path it gets, so the made-up name "x" makes it
    // judge `folder` itself, before anything is created through a link.
    if (!SafeDestination(root, folder / "x", &why)) {
      return Fail(error, "unzip: entry \"" + entry.name + "\" refused: " + why);
    }
    fs::create_directories(folder, ec);
    if (ec) return Fail(error, "unzip: cannot create " + folder.string() + ": " + ec.message());
  }
  // An entry "a/b/" has the parent path "a/b", so the block above has already made its folder.
  if (entry.isDirectory) return true;
  const fs::path dest = keepFolders ? root / stored : root / stored.filename();
  std::string why;
  if (!SafeDestination(root, dest, &why)) return Fail(error, "unzip: entry \"" + entry.name + "\" refused: " + why);

  TemporaryFile file(dest);
  if (!file.ok()) return Fail(error, "unzip: cannot write " + dest.string() + ": " + file.error());
  std::string readError;
  // The declared size is what CheckArchive approved, so it also serves as the limit for the bytes
  // unpacked.
  const std::uint64_t limit = std::min(KoAssetHelper::kMaxEntryBytes, entry.size);
  if (!reader.ReadTo(
          i, [&file](const std::uint8_t* data, std::size_t n) { return file.Write(data, n); }, limit, &readError)) {
    // `file` has an error text only if a write failed; it then explains why the reader was
    // stopped.
    const std::string reason = file.error().empty() ? readError : readError + " (" + file.error() + ")";
    return Fail(error, "unzip: " + reason);
  }
  if (!file.Commit(dest)) return Fail(error, "unzip: cannot write " + dest.string() + ": " + file.error());
  return true;
}

bool Extract(const engine::ZipReader& reader, const std::string& unzipPath, bool keepFolders, std::string* error) {
  const fs::path root = CanonicalFolder(unzipPath, error);
  // The whole archive is checked before the first entry is written, so a bad name at the end stops
  // the unpacking before it starts.
  if (root.empty() || !KoAssetHelper::CheckArchive(reader, error)) return false;
  for (std::size_t i = 0; i < reader.size(); ++i) {
    if (!ExtractEntry(reader, i, root, keepFolders, error)) return false;
  }
  return true;
}

}  // namespace

fs::path KoAssetHelper::StreamingFolder() {
  return streamingPath.empty() ? engine::Application::streamingAssetsPath() : streamingPath;
}

std::string KoAssetHelper::StreamingVersionPath() { return (StreamingFolder() / "abversion").string(); }

fs::path KoAssetHelper::ContentFolder() { return engine::Application::dataPath() / "content"; }

std::string KoAssetHelper::CurVersionPath() { return (ContentFolder() / "abversion").string(); }

std::string KoAssetHelper::CurSignaturePath() { return (ContentFolder() / "abversion.sig").string(); }

// Built on the first call and then reused, so a change of the data folder shows only after
// ResetCachedPaths.
std::string KoAssetHelper::LocalAssetBundleUrl() {
  if (loadPath.empty()) loadPath = "file://" + ContentFolder().string() + "/";
  return loadPath;
}

void KoAssetHelper::ResetCachedPaths() { loadPath.clear(); }

std::string KoAssetHelper::GetHotfixUrl() { return hotfix_url + CurPlatform() + "/"; }

// Adds `num` to the third part, so "1.2.5" and 1 give "1.2.6". A text with fewer than three parts
// stays as it is.
void KoAssetHelper::CalcVersion(std::string& str, int num) {
  std::vector<std::string> parts = Split(str, '.');
  if (parts.size() < 3) return;
  CalcVersionNum(parts, 2, num);
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) joined += (i ? "." : "") + parts[i];
  str = joined;
}

// Parts run from 1 to 99. A sum of 100 or more resets the part to 1 and carries on to the left:
// "1.2.99" plus 1 makes 100, so the third part becomes 1 and the second 3, giving "1.3.1".
void KoAssetHelper::CalcVersionNum(std::vector<std::string>& strs, int index, int num) {
  while (index >= 0 && index < static_cast<int>(strs.size())) {
    const std::string& part = strs[static_cast<std::size_t>(index)];
    long long value = 0;
    const auto [end, code] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars stops at the first character it cannot use, so the test on `end` is what refuses
    // a part like "12a".
    if (code != std::errc() || end != part.data() + part.size() || part.empty()) {
      engine::Log::Error("CalcVersion: \"{}\" is not a number", part);
      return;
    }
    value += num;
    if (value >= 1 && value <= 99) {
      strs[static_cast<std::size_t>(index)] = std::to_string(value);
      return;
    }
    strs[static_cast<std::size_t>(index)] = "1";
    index += value >= 100 ? -1 : 1;
  }
}

bool KoAssetHelper::IsGreater(const std::string& str, const std::string& s2) {
  if (str.size() != s2.size()) return str.size() > s2.size();
  for (std::size_t i = 0; i < str.size(); ++i) {
    if (static_cast<unsigned char>(str[i]) > static_cast<unsigned char>(s2[i])) return true;
  }
  return false;
}

std::optional<std::string> KoAssetHelper::RefusedEntryName(const std::string& name) {
  if (name.empty()) return "it is empty";
  if (name.find('\0') != std::string::npos) return "it holds a NUL";
  if (name.find('\\') != std::string::npos) return "it holds a backslash";
  if (name.front() == '/') return "it is absolute";
  if (name.size() >= 2 && name[1] == ':') return "it names a drive";
  // Only a whole part ".." climbs: "a/../b" is refused, while "a..b" is an ordinary name.
  for (const auto& part : Split(name, '/')) {
    if (part == "..") return "it climbs out with \"..\"";
  }
  return std::nullopt;
}

bool KoAssetHelper::CheckArchive(const engine::ZipReader& reader, std::string* error) {
  std::uint64_t total = 0;
  for (const auto& entry : reader.entries()) {
    if (auto why = RefusedEntryName(entry.name)) {
      return Fail(error, "unzip: entry \"" + entry.name + "\" refused: " + *why);
    }
    if (entry.isSymlink) return Fail(error, "unzip: entry \"" + entry.name + "\" refused: it is a link");
    // 500 stored bytes would allow 500000, so the floor of 1048576 applies; 2000 stored bytes
    // allow 2000000. The floor lets small, highly repetitive files through.
    const std::uint64_t ratioLimit = std::max(kRatioFloor, entry.compressedSize * kMaxRatio);
    if (entry.size > kMaxEntryBytes || entry.size > ratioLimit) {
      return Fail(error, "unzip: entry \"" + entry.name + "\" refused: it expands to " + std::to_string(entry.size) +
                             " bytes from " + std::to_string(entry.compressedSize));
    }
    // Each size is at most 1 GiB by now and the sum is tested after every step, so it cannot
    // overflow. Four entries of 1 GiB just pass; a fifth is refused.
    total += entry.size;
    if (total > kMaxArchiveBytes) return Fail(error, "unzip: the archive expands past its limit");
  }
  return true;
}

bool KoAssetHelper::CheckListed(const engine::ZipReader& reader, const KoBundleVersion& manifest, std::string* error) {
  for (const auto& entry : reader.entries()) {
    // The stored name is looked up with any folder it carries, so a listed bundle under an extra
    // folder is refused. Bundles that the archive lacks are not reported here.
    if (entry.isDirectory || !manifest.bundles.count(entry.name)) {
      return Fail(error, "unzip: entry \"" + entry.name + "\" refused: it is no bundle the manifest lists");
    }
  }
  return true;
}

bool KoAssetHelper::UnzipListed(const fs::path& archive, const KoBundleVersion& manifest, const std::string& unzipPath,
                                std::string* error) {
  std::string why;
  auto reader = engine::ZipReader::OpenFile(archive, &why);
  if (!reader) return Fail(error, "unzip: the archive cannot be read: " + why);
  const fs::path root = CanonicalFolder(unzipPath, error);
  // The order matters: both checks must pass before the loop writes its first entry.
  if (root.empty() || !CheckArchive(*reader, error) || !CheckListed(*reader, manifest, error)) return false;
  for (std::size_t i = 0; i < reader->size(); ++i) {
    if (!ExtractEntry(*reader, i, root, false, error)) return false;
  }
  return true;
}

bool KoAssetHelper::UnzipEntry(const engine::ZipReader& reader, std::size_t index, const std::string& unzipPath,
                               std::string* error) {
  const fs::path root = CanonicalFolder(unzipPath, error);
  return !root.empty() && ExtractEntry(reader, index, root, false, error);
}

bool KoAssetHelper::Unzip(std::shared_ptr<const std::vector<std::uint8_t>> bytes, const std::string& unzipPath,
                          std::string* error) {
  std::string why;
  auto reader = engine::ZipReader::OpenMemory(std::move(bytes), &why);
  if (!reader) return Fail(error, "unzip: the archive cannot be read: " + why);
  return Extract(*reader, unzipPath, false, error);
}

bool KoAssetHelper::Zip(const std::vector<std::string>& files, const std::string& target, std::string* error) {
  std::string why;
  auto writer = engine::ZipWriter::Create(target, &why);
  if (!writer) return Fail(error, "zip: " + why);
  for (const auto& file : files) {
    // Entries carry the bare file name, so the input "a/b.txt" is stored as "b.txt".
    if (!writer->AddFile(fs::path(file).filename().string(), file, true, &why)) return Fail(error, "zip: " + why);
  }
  if (!writer->Close(&why)) return Fail(error, "zip: " + why);
  return true;
}

bool KoAssetHelper::CompressDir(const std::string& sourceDir, const std::string& outputPath, std::string* error) {
  std::error_code ec;
  fs::remove(outputPath, ec);
  std::string why;
  auto writer = engine::ZipWriter::Create(outputPath, &why);
  if (!writer) return Fail(error, "zip: " + why);
  std::vector<fs::path> files;
  // An error while walking ends the loop and is tested after it, so an incomplete listing fails
  // instead of giving an archive with files left out.
  for (auto it = fs::recursive_directory_iterator(sourceDir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  if (ec) return Fail(error, "zip: " + sourceDir + ": " + ec.message());
  // Directory order is unspecified; sorting gives the same entry order for the same files. Only
  // files are collected, so empty folders are not stored.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    // generic_string writes "/" between folders, the separator RefusedEntryName expects when
    // DecompressDir unpacks the archive.
    if (!writer->AddFile(fs::relative(file, sourceDir).generic_string(), file, true, &why))
      return Fail(error, "zip: " + why);
  }
  if (!writer->Close(&why)) return Fail(error, "zip: " + why);
  return true;
}

bool KoAssetHelper::DecompressDir(const std::string& sourcePath, const std::string& outputPath, std::string* error) {
  std::string why;
  auto reader = engine::ZipReader::OpenFile(sourcePath, &why);
  if (!reader) return Fail(error, "unzip: " + why);
  return Extract(*reader, outputPath, true, error);
}

std::optional<std::string> KoAssetHelper::ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Until the rename, readers see the old file whole. The folder of `path` must exist, since nothing
// here creates it. The conditions stop at the first failure, so `file.error()` is that step's
// reason.
bool KoAssetHelper::WriteFileAtomic(const fs::path& path, const std::string& bytes, std::string* error) {
  TemporaryFile file(path);
  if (!file.ok() || !file.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) ||
      !file.Commit(path)) {
    return Fail(error, "cannot write " + path.string() + ": " + file.error());
  }
  return true;
}

}  // namespace content
