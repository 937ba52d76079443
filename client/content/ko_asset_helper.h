#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class ZipReader;
}

namespace content {

class KoBundleVersion;

// Where manifests, bundles and archives lie, the version arithmetic of the updater, and the
// zip operations for content archives. Unpacking never creates or writes anything outside its
// target folder and writes every file through a temporary name and a rename.
class KoAssetHelper {
 public:
  // The configured hot-fix base address (ends in "/").
  static std::string hotfix_url;
  // The read-only packaged-content folder; empty: Application's.
  static std::filesystem::path streamingPath;
  // The content publisher's Ed25519 public key (hexadecimal); empty: no server manifest is
  // trusted.
  static std::string publisherKey;

  // An entry may expand to at most this, and to at most kMaxRatio times its stored size once
  // past kRatioFloor bytes; a whole archive to at most kMaxArchiveBytes.
  static constexpr std::uint64_t kMaxEntryBytes = 1ull << 30;
  static constexpr std::uint64_t kMaxRatio = 1000;
  static constexpr std::uint64_t kRatioFloor = 1ull << 20;
  static constexpr std::uint64_t kMaxArchiveBytes = 4ull << 30;

  static std::filesystem::path StreamingFolder();
  static std::string StreamingVersionPath();
  static std::string CurVersionPath();
  // Installed content lives in a folder of its own under the data folder.
  static std::filesystem::path ContentFolder();
  static std::string CurSignaturePath();
  static std::string CurPlatform() { return "Android"; }
  static std::string LocalAssetBundleUrl();
  static std::string GetHotfixUrl();
  // Forgets the cached `loadPath` (the data folder changed).
  static void ResetCachedPaths();

  static void CalcVersion(std::string& str, int num);
  static void CalcVersionNum(std::vector<std::string>& strs, int index, int num);
  static bool IsGreater(const std::string& str, const std::string& s2);

  // Unpacks every entry of the archive `bytes` into `unzipPath` under its bare file name.
  // False (reason in `error`, and a log line) on a refused entry name, a broken or oversized
  // entry, or a failed write; files written before the failure stay.
  static bool Unzip(std::shared_ptr<const std::vector<std::uint8_t>> bytes, const std::string& unzipPath,
                    std::string* error = nullptr);
  // Every entry's name and declared size is acceptable (call before UnzipEntry).
  static bool CheckArchive(const engine::ZipReader& reader, std::string* error = nullptr);
  // Every entry is a file the manifest lists as a bundle, under its bare name; the first that
  // is not refuses the archive (with a log line naming it).
  static bool CheckListed(const engine::ZipReader& reader, const KoBundleVersion& manifest,
                          std::string* error = nullptr);
  // Unpacks the archive file `archive` into `unzipPath` when CheckArchive and CheckListed
  // pass; nothing is written otherwise.
  static bool UnzipListed(const std::filesystem::path& archive, const KoBundleVersion& manifest,
                          const std::string& unzipPath, std::string* error = nullptr);
  // One entry of a checked archive, as Unzip writes it.
  static bool UnzipEntry(const engine::ZipReader& reader, std::size_t index, const std::string& unzipPath,
                         std::string* error = nullptr);
  static bool Zip(const std::vector<std::string>& files, const std::string& target, std::string* error = nullptr);
  static bool CompressDir(const std::string& sourceDir, const std::string& outputPath, std::string* error = nullptr);
  // Keeps the entries' folders below `outputPath`.
  static bool DecompressDir(const std::string& sourcePath, const std::string& outputPath, std::string* error = nullptr);

  // Why an entry name may not be unpacked (absolute, "..", a backslash or NUL, a link), or
  // nothing when it may.
  static std::optional<std::string> RefusedEntryName(const std::string& name);
  // The whole file, or nothing when it cannot be read. Any thread.
  static std::optional<std::string> ReadFile(const std::filesystem::path& path);
  // Writes `bytes` to `path` through a temporary file beside it and a rename.
  static bool WriteFileAtomic(const std::filesystem::path& path, const std::string& bytes,
                              std::string* error = nullptr);

 private:
  static std::string loadPath;
};

}  // namespace content
