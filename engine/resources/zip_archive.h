#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct zip;

namespace engine {

struct ZipEntry {
  std::string name;                  // as stored, folders separated by "/"
  std::uint64_t size = 0;            // declared expanded size
  std::uint64_t compressedSize = 0;  // declared stored size
  bool isDirectory = false;
  bool isSymlink = false;  // a Unix link entry
};

// Reading a zip archive (libzip) from a file or from bytes in memory. Entry reads check the
// declared size and the CRC, so a truncated or altered archive fails instead of giving short
// data. Any thread; one reader per thread.
class ZipReader {
 public:
  // Null with the reason in `error` when the archive cannot be opened.
  static std::unique_ptr<ZipReader> OpenFile(const std::filesystem::path& path, std::string* error = nullptr);
  static std::unique_ptr<ZipReader> OpenMemory(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                               std::string* error = nullptr);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  std::size_t size() const { return entries_.size(); }
  const ZipEntry& entry(std::size_t index) const { return entries_[index]; }
  const std::vector<ZipEntry>& entries() const { return entries_; }
  std::optional<std::size_t> Find(const std::string& name) const;

  // Streams entry `index` to `sink` in chunks. Fails (reason in `error`) when the entry would
  // expand past `limit` bytes or past its declared size, on a CRC mismatch, on a short body,
  // or when `sink` returns false.
  bool ReadTo(std::size_t index, const std::function<bool(const std::uint8_t*, std::size_t)>& sink, std::uint64_t limit,
              std::string* error = nullptr) const;
  std::optional<std::vector<std::uint8_t>> Read(std::size_t index, std::uint64_t limit,
                                                std::string* error = nullptr) const;

 private:
  ZipReader() = default;
  bool Index(std::string* error);

  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
  zip* archive_ = nullptr;
  std::vector<ZipEntry> entries_;
};

// Writing a new zip archive; nothing is on disk at `path` until `Close` succeeds (it is
// written to a temporary name beside it and renamed).
class ZipWriter {
 public:
  static std::unique_ptr<ZipWriter> Create(const std::filesystem::path& path, std::string* error = nullptr);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // `compress` false stores the entry as it is (for data that is already compressed).
  bool AddFile(const std::string& name, const std::filesystem::path& file, bool compress = true,
               std::string* error = nullptr);
  bool AddBytes(const std::string& name, std::vector<std::uint8_t> bytes, bool compress = true,
                std::string* error = nullptr);
  bool Close(std::string* error = nullptr);

 private:
  ZipWriter() = default;
  bool Added(long long index, bool compress, std::string* error);

  std::filesystem::path path_;
  std::filesystem::path temporary_;
  zip* archive_ = nullptr;
  std::vector<std::shared_ptr<std::vector<std::uint8_t>>> held_;
};

}  // namespace engine
