/*
 * Reads and writes zip archives through libzip, reporting a failure as false, null or an empty
 * optional plus an optional reason. A reader lists its entries once on opening, and later reads go
 * by index into that list. A writer only queues entries; their data is read when Close runs, which
 * then renames the temporary file into place. Files and buffers given to a writer therefore have
 * to last until Close, and a writer destroyed without it leaves no archive.
 */
#include "engine/resources/zip_archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <array>
#include <fstream>
#include <random>

namespace engine {
namespace {

// Returns false so that a caller can report and leave in one statement; a null `error` drops the
// reason.
bool Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return false;
}

// The text belongs to the error object, so it is copied into a string before zip_error_fini
// releases it.
std::string ErrorText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}

constexpr time_t kEntryTime = 1577836800;  // 2020-01-01

std::string ErrorText(zip_error_t* e) { return zip_error_strerror(e); }

// Staying in the target's folder keeps the final rename within one directory, where it need not
// cross file systems. The random suffix makes it unlikely that two writers for the same path share
// a temporary file.
std::filesystem::path TemporaryBeside(const std::filesystem::path& path) {
  std::random_device random;
  return path.parent_path() / (path.filename().string() + ".tmp" + std::to_string(random() % 1000000));
}

}  // namespace

std::unique_ptr<ZipReader> ZipReader::OpenFile(const std::filesystem::path& path, std::string* error) {
  std::error_code ec;
  // A zip's end record alone takes 22 bytes, so a shorter file cannot be an archive. A missing
  // path skips this test and gets its reason from zip_open.
  if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) < 22) {
    Fail(error, path.string() + ": Not a zip archive");
    return nullptr;
  }
  int code = 0;
  // ZIP_CHECKCONS makes libzip compare the entry headers with the central directory and refuse an
  // archive where they disagree.
  zip* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!archive) {
    Fail(error, path.string() + ": " + ErrorText(code));
    return nullptr;
  }
  std::unique_ptr<ZipReader> reader(new ZipReader());
  reader->archive_ = archive;
  // On failure the unique_ptr destroys the reader, and its destructor closes the archive.
  if (!reader->Index(error)) return nullptr;
  return reader;
}

std::unique_ptr<ZipReader> ZipReader::OpenMemory(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                                 std::string* error) {
  // libzip reads nothing at all as an empty archive; an archive holds its end record at least.
  if (!bytes || bytes->size() < 22) {
    Fail(error, "Not a zip archive");
    return nullptr;
  }
  zip_error_t e;
  zip_error_init(&e);
  // The 0 tells libzip not to free the buffer, which stays owned by the shared pointer.
  zip_source_t* source = zip_source_buffer_create(bytes->data(), bytes->size(), 0, &e);
  if (!source) {
    Fail(error, ErrorText(&e));
    zip_error_fini(&e);
    return nullptr;
  }
  zip* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &e);
  if (!archive) {
    Fail(error, ErrorText(&e));
    zip_error_fini(&e);
    // libzip takes over the source only when the open succeeds, so after a failure it is freed
    // here.
    zip_source_free(source);
    return nullptr;
  }
  zip_error_fini(&e);
  std::unique_ptr<ZipReader> reader(new ZipReader());
  // The open archive keeps reading from this buffer. Moving the shared pointer leaves the bytes at
  // the same address.
  reader->bytes_ = std::move(bytes);
  reader->archive_ = archive;
  if (!reader->Index(error)) return nullptr;
  return reader;
}

// This body runs before the members are destroyed, so `bytes_` is still alive while libzip lets go
// of it.
ZipReader::~ZipReader() {
  if (archive_) zip_discard(archive_);
}

// Copies the directory data into `entries_` in archive order, so a position in that list is also
// the libzip index that ReadTo opens.
bool ZipReader::Index(std::string* error) {
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  if (count < 0) return Fail(error, "cannot count the entries");
  entries_.reserve(static_cast<std::size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
      return Fail(error, "entry " + std::to_string(i) + ": " + zip_strerror(archive_));
    }
    ZipEntry entry;
    entry.name = st.name;
    // A size the archive does not give counts as 0, and ReadTo then rejects the entry if it yields
    // any data.
    entry.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    entry.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    entry.isDirectory = !entry.name.empty() && entry.name.back() == '/';
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive_, static_cast<zip_uint64_t>(i), 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
      // Unix archivers keep the file mode in the upper 16 bits: 0xA1FF0000 shifts down to octal
      // 120777, a symbolic link. For other systems those bits have no such meaning, hence the test
      // above.
      entry.isSymlink = S_ISLNK(attributes >> 16);
    }
    entries_.push_back(std::move(entry));
  }
  return true;
}

// A linear, case-sensitive search; if a name occurs twice, the first entry is returned.
std::optional<std::size_t> ZipReader::Find(const std::string& name) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].name == name) return i;
  }
  return std::nullopt;
}

bool ZipReader::ReadTo(std::size_t index, const std::function<bool(const std::uint8_t*, std::size_t)>& sink,
                       std::uint64_t limit, std::string* error) const {
  if (index >= entries_.size()) return Fail(error, "no entry " + std::to_string(index));
  const ZipEntry& entry = entries_[index];
  // Judged by the declared size before any decompression starts; the loop below then holds the
  // data to that declaration.
  if (entry.size > limit) {
    return Fail(error, entry.name + ": expands to " + std::to_string(entry.size) + " bytes, past the limit");
  }
  zip_file_t* file = zip_fopen_index(archive_, index, 0);
  if (!file) return Fail(error, entry.name + ": " + zip_strerror(archive_));
  std::array<std::uint8_t, 64 * 1024> buffer;
  std::uint64_t total = 0;
  bool ok = true;
  for (;;) {
    const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
    if (n < 0) {
      ok = Fail(error, entry.name + ": " + zip_file_strerror(file));
      break;
    }
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    // Tested before the sink is called, so the sink never receives a byte past either bound. With
    // 100000 declared, a first chunk of 65536 passes, but a second one of that size makes 131072
    // and fails undelivered.
    if (total > entry.size || total > limit) {
      ok = Fail(error, entry.name + ": expands past its declared size");
      break;
    }
    if (!sink(buffer.data(), static_cast<std::size_t>(n))) {
      ok = Fail(error, entry.name + ": cannot be written");
      break;
    }
  }
  zip_fclose(file);
  // The loop catches entries that are too long; this catches those that end early.
  if (ok && total != entry.size) {
    ok = Fail(error, entry.name + ": " + std::to_string(total) + " of " + std::to_string(entry.size) + " bytes");
  }
  return ok;
}

std::optional<std::vector<std::uint8_t>> ZipReader::Read(std::size_t index, std::uint64_t limit,
                                                         std::string* error) const {
  std::vector<std::uint8_t> out;
  // Reserving only within the limit keeps a huge declared size from causing a huge allocation. A
  // bad index is left for ReadTo to report.
  if (index < entries_.size() && entries_[index].size <= limit) out.reserve(entries_[index].size);
  const bool ok = ReadTo(
      index,
      [&out](const std::uint8_t* data, std::size_t n) {
        out.insert(out.end(), data, data + n);
        return true;
      },
      limit, error);
  if (!ok) return std::nullopt;
  return out;
}

std::unique_ptr<ZipWriter> ZipWriter::Create(const std::filesystem::path& path, std::string* error) {
  std::unique_ptr<ZipWriter> writer(new ZipWriter());
  writer->path_ = path;
  writer->temporary_ = TemporaryBeside(path);
  int code = 0;
  writer->archive_ = zip_open(writer->temporary_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!writer->archive_) {
    Fail(error, path.string() + ": " + ErrorText(code));
    return nullptr;
  }
  return writer;
}

// After a successful Close there is nothing to discard and the temporary name is gone. In other
// cases this drops the queued entries and removes what was written.
ZipWriter::~ZipWriter() {
  if (archive_) zip_discard(archive_);
  std::error_code ignored;
  std::filesystem::remove(temporary_, ignored);
}

// The shared last step of both Add methods: it turns a negative index into an error, then sets the
// entry's time and compression.
bool ZipWriter::Added(long long index, bool compress, std::string* error) {
  if (index < 0) return Fail(error, zip_strerror(archive_));
  // A fixed time keeps archives of the same files byte for byte the same.
  if (zip_file_set_mtime(archive_, static_cast<zip_uint64_t>(index), kEntryTime, 0) != 0) {
    return Fail(error, zip_strerror(archive_));
  }
  if (zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                               compress ? 6 : 0) != 0) {
    return Fail(error, zip_strerror(archive_));
  }
  return true;
}

bool ZipWriter::AddFile(const std::string& name, const std::filesystem::path& file, bool compress, std::string* error) {
  if (!archive_) return Fail(error, "the archive is closed");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return Fail(error, file.string() + ": not a file");
  // Offset 0 and length -1 mean the whole file. It is read at Close, so it must stay in place
  // until then.
  zip_source_t* source = zip_source_file(archive_, file.c_str(), 0, -1);
  if (!source) return Fail(error, file.string() + ": " + zip_strerror(archive_));
  // With ZIP_FL_OVERWRITE, adding a name again replaces the earlier entry instead of making a
  // duplicate.
  const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (index < 0) zip_source_free(source);
  return Added(index, compress, error);
}

bool ZipWriter::AddBytes(const std::string& name, std::vector<std::uint8_t> bytes, bool compress, std::string* error) {
  if (!archive_) return Fail(error, "the archive is closed");
  // libzip reads the bytes only when the archive is closed.
  auto held = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
  // The source points into the vector's storage. Holding the vector through a shared pointer keeps
  // that address fixed while `held_` grows.
  zip_source_t* source = zip_source_buffer(archive_, held->data(), held->size(), 0);
  if (!source) return Fail(error, zip_strerror(archive_));
  const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return Added(index, compress, error);
  }
  held_.push_back(std::move(held));
  return Added(index, compress, error);
}

// Works once: each path past the first check leaves `archive_` null, so later Add and Close calls
// fail.
bool ZipWriter::Close(std::string* error) {
  if (!archive_) return Fail(error, "the archive is closed");
  const bool empty = zip_get_num_entries(archive_, 0) == 0;
  if (empty) {
    // libzip writes no file for an archive without entries: the end record alone is one.
    zip_discard(archive_);
    archive_ = nullptr;
    std::ofstream out(temporary_, std::ios::binary | std::ios::trunc);
    // The remaining 18 bytes are zero, which states no entries and no comment.
    static const char kEnd[22] = {'P', 'K', 5, 6};
    out.write(kEnd, sizeof kEnd);
    if (!out.flush()) return Fail(error, temporary_.string() + ": cannot be written");
  } else {
    if (zip_close(archive_) != 0) {
      // zip_close leaves the archive open when it fails. The reason is copied first, since the
      // discard frees its text.
      const std::string reason = zip_strerror(archive_);
      zip_discard(archive_);
      archive_ = nullptr;
      return Fail(error, path_.string() + ": " + reason);
    }
    archive_ = nullptr;
  }
  // The buffers can go only now that zip_close has read them.
  held_.clear();
  std::error_code ec;
  std::filesystem::rename(temporary_, path_, ec);
  if (ec) return Fail(error, path_.string() + ": " + ec.message());
  return true;
}

}  // namespace engine
