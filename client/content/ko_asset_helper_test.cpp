/*
 * Checks version stepping and comparison, unpacking, packing and atomic writes on real files in a
 * fresh temporary folder per case. Archives are mostly built in memory from name and content
 * pairs, unpacked below that folder, and the result is read back from disk. The failure tests look
 * at three things: that the call returns false, that the message names the kind of failure, and
 * that the disk shows no stray, partial or overwritten file.
 */
#include "client/content/ko_asset_helper.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>

#include "client/content/test_archives.h"
#include "engine/resources/zip_archive.h"
#include "engine/testing/temp_dir.h"

namespace content {
namespace {

namespace fs = std::filesystem;

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// Returns the archive as the shared byte vector that Unzip takes, so one archive can also be
// copied and altered by a test.
Bytes MakeZip(const engine::testing::TempDir& dir, const std::vector<std::pair<std::string, std::string>>& entries) {
  const std::string bytes = testing::ZipBytes(dir.path(), entries);
  return std::make_shared<std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

// A missing file reads as an empty string, so a test that expects empty content must also check
// that the file exists.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CalcVersion, StepsTheThirdPartKeepingEveryTouchedPartBetweenOneAndNinetyNine) {
  // "1.2" and "" have too few parts and stay as they are. "1.0.x" and "1.0." have no number in
  // third place, so nothing changes, while "1.x.99" has its 99 reset before the carry meets the
  // "x".
  const std::pair<std::string, std::string> cases[] = {
      {"1.0.5", "1.0.6"},    {"1.0.0", "1.0.1"}, {"1.0.99", "1.1.1"},    {"1.99.99", "2.1.1"},
      {"99.99.99", "1.1.1"}, {"1.2", "1.2"},     {"1.0.5.7", "1.0.6.7"}, {"1.0.x", "1.0.x"},
      {"1.x.99", "1.x.1"},   {"", ""},           {"1.0.", "1.0."},
  };
  for (const auto& [from, to] : cases) {
    // CalcVersion changes its argument in place, so each case works on a copy.
    std::string version = from;
    KoAssetHelper::CalcVersion(version, 1);
    EXPECT_EQ(version, to) << from;
  }
  std::string down = "1.1.0";
  KoAssetHelper::CalcVersion(down, -1);  // 0 - 1 resets to 1 and carries to the right, past the end
  EXPECT_EQ(down, "1.1.1");
}

TEST(IsGreater, LongerWinsAndEqualLengthsWinOnAnyGreaterPosition) {
  struct Case {
    const char* a;
    const char* b;
    bool greater;
  };
  const Case cases[] = {
      {"1.0.10", "1.0.9", true}, {"1.0.9", "1.0.10", false}, {"1.0.6", "1.0.5", true}, {"1.0.5", "1.0.6", false},
      {"1.0.5", "1.0.5", false}, {"1.0.9", "1.1.0", true},   {"1.1.0", "1.0.9", true}, {"", "", false},
      {"1", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(KoAssetHelper::IsGreater(c.a, c.b), c.greater) << c.a << " > " << c.b;
}

TEST(Unzip, WritesEveryEntryUnderItsBareNameReplacingWhatWasThere) {
  engine::testing::TempDir dir;
  // An existing file under the same name shows that the rename replaces it.
  dir.Write("data/ui", "old");
  auto zip = MakeZip(dir, {{"ui", "new ui"}, {"sub/atlas_pet", "pets"}, {"empty", ""}});
  std::string error;
  ASSERT_TRUE(KoAssetHelper::Unzip(zip, (dir.path() / "data").string() + "/", &error)) << error;
  EXPECT_EQ(Read(dir.path() / "data" / "ui"), "new ui");
  EXPECT_EQ(Read(dir.path() / "data" / "atlas_pet"), "pets");
  // Read would give "" for a missing file too, so existence is what shows that the empty entry was
  // written.
  EXPECT_TRUE(fs::exists(dir.path() / "data" / "empty"));
  // The entry's folder plays no part in where the file goes.
  EXPECT_FALSE(fs::exists(dir.path() / "data" / "sub" / "atlas_pet"));
  // No temporary file is left behind.
  for (const auto& entry : fs::directory_iterator(dir.path() / "data")) {
    EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
  }
}

TEST(Unzip, RefusesEntryNamesThatLeaveTheFolderAndWritesNothingOutside) {
  const char* refused[] = {"/etc/passwd", "../escape", "a/../../escape", "..", "a\\..\\escape", "C:/x", "ok/../.."};
  for (const char* name : refused) {
    engine::testing::TempDir dir;
    // The bad name comes second: if names were checked only while unpacking, "first" would already
    // be on disk.
    auto zip = MakeZip(dir, {{"first", "1"}, {name, "bad"}});
    std::string error;
    // The target lies two levels down, so a name that climbs one or two levels would still land
    // inside the temporary folder, where the checks below can find it.
    EXPECT_FALSE(KoAssetHelper::Unzip(zip, (dir.path() / "data" / "inner").string() + "/", &error)) << name;
    EXPECT_NE(error.find("refused"), std::string::npos) << name << ": " << error;
    // Refused before anything was written.
    EXPECT_FALSE(fs::exists(dir.path() / "data" / "inner" / "first")) << name;
    EXPECT_FALSE(fs::exists(dir.path() / "data" / "escape")) << name;
    EXPECT_FALSE(fs::exists(dir.path() / "escape")) << name;
  }
  // These hold dots or folders but no part that is exactly "..", so the optional comes back empty.
  const char* accepted[] = {"plain", "a/b/c", "..hidden", "x..y"};
  for (const char* name : accepted) EXPECT_FALSE(KoAssetHelper::RefusedEntryName(name)) << name;
}

TEST(Unzip, RefusesToWriteThroughALinkLeadingOutside) {
  engine::testing::TempDir dir;
  fs::create_directories(dir.path() / "data");
  fs::create_directories(dir.path() / "outside");
  dir.Write("outside/target", "keep");
  // A link to a file tests the destination itself; the folder link below tests the destination's
  // parent.
  fs::create_symlink(dir.path() / "outside" / "target", dir.path() / "data" / "ui");
  fs::create_directory_symlink(dir.path() / "outside", dir.path() / "data" / "linked");
  std::string error;
  EXPECT_FALSE(
      KoAssetHelper::Unzip(MakeZip(dir, {{"ui", "overwritten"}}), (dir.path() / "data").string() + "/", &error));
  EXPECT_NE(error.find("refused"), std::string::npos) << error;
  // Kept folders: a linked folder leading outside is refused too.
  const fs::path tree = dir.path() / "tree.zip";
  dir.Write("tree.zip", testing::ZipBytes(dir.path() / "scratch", {{"linked/x", "overwritten"}}));
  // "linked" already exists through the link, so no folder is created for the entry; it is the
  // destination check that resolves the parent to "outside" and refuses.
  EXPECT_FALSE(KoAssetHelper::DecompressDir(tree.string(), (dir.path() / "data").string(), &error));
  EXPECT_NE(error.find("refused"), std::string::npos) << error;
  // Both attempts must leave the link's target untouched, whether by writing into it or beside it.
  EXPECT_EQ(Read(dir.path() / "outside" / "target"), "keep");
  EXPECT_FALSE(fs::exists(dir.path() / "outside" / "x"));
}

TEST(Unzip, TruncatedAlteredAndBombArchivesFail) {
  engine::testing::TempDir dir;
  auto good = MakeZip(dir, {{"a", std::string(5000, 'x') + "tail"}, {"b", "bee"}});

  // A zip keeps its central directory at the end, so the first half has lost the list of entries.
  auto truncated = std::make_shared<std::vector<std::uint8_t>>(good->begin(), good->begin() + good->size() / 2);
  EXPECT_FALSE(KoAssetHelper::Unzip(truncated, (dir.path() / "t").string() + "/"));

  // A flipped byte inside the first entry's compressed data: the CRC no longer matches.
  auto altered = std::make_shared<std::vector<std::uint8_t>>(*good);
  (*altered)[40] ^= 0xFF;
  std::string error;
  EXPECT_FALSE(KoAssetHelper::Unzip(altered, (dir.path() / "c").string() + "/", &error));
  // The error arises while the entry is being read, so the temporary file is never renamed and no
  // "a" appears.
  EXPECT_FALSE(fs::exists(dir.path() / "c" / "a"));

  // 64 MiB of zeros deflate to about 64 KiB: past 1000 times its stored size.
  auto bomb = MakeZip(dir, {{"zeros", std::string(64u << 20, '\0')}});
  // Shows that the archive really is small. At roughly 65 KB stored, the factor of 1000 allows
  // about 65 million bytes, less than the 67,108,864 declared.
  EXPECT_LT(bomb->size(), 200u * 1024);
  EXPECT_FALSE(KoAssetHelper::Unzip(bomb, (dir.path() / "b").string() + "/", &error));
  EXPECT_NE(error.find("expands"), std::string::npos) << error;
  // The size rule works on the declared sizes, before any entry is unpacked.
  EXPECT_FALSE(fs::exists(dir.path() / "b" / "zeros"));

  // Two inputs without any zip structure: no bytes at all, and a hundred equal ones.
  EXPECT_FALSE(KoAssetHelper::Unzip(std::make_shared<std::vector<std::uint8_t>>(), (dir.path() / "e").string() + "/"));
  auto notZip = std::make_shared<std::vector<std::uint8_t>>(100, 'z');
  EXPECT_FALSE(KoAssetHelper::Unzip(notZip, (dir.path() / "n").string() + "/"));
}

TEST(Unzip, AWriteThatRunsOutOfRoomFailsAndLeavesTheOldFile) {
  engine::testing::TempDir dir;
  dir.Write("data/a", "old");
  auto zip = MakeZip(dir, {{"a", std::string(64 * 1024, 'n')}});
  // A file-size limit makes the write fail part way, as a full disk does.
  std::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG rather than ending the process.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // Only the soft limit is lowered; the hard limit stays, which is what allows the old value to be
  // set again.
  rlimit small = saved;
  // A quarter of the 64 KiB entry, so the write must fail before the entry is complete.
  small.rlim_cur = 16 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  // The result is kept and tested only after the limit is restored, since the limit holds for
  // every file the process writes.
  const bool unpacked = KoAssetHelper::Unzip(zip, (dir.path() / "data").string() + "/", &error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_FALSE(unpacked);
  EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
  // The failure came before the rename, so the old content is still in place.
  EXPECT_EQ(Read(dir.path() / "data" / "a"), "old");
  for (const auto& entry : fs::directory_iterator(dir.path() / "data")) {
    EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
  }
}

TEST(Zip, WritesBareNamesAndCompressDirKeepsFoldersForDecompressDir) {
  engine::testing::TempDir dir;
  dir.Write("src/one", "1");
  dir.Write("src/deep/two", "22");
  std::string error;
  ASSERT_TRUE(KoAssetHelper::Zip({(dir.path() / "src/one").string(), (dir.path() / "src/deep/two").string()},
                                 (dir.path() / "flat.zip").string(), &error))
      << error;
  auto flat = engine::ZipReader::OpenFile(dir.path() / "flat.zip");
  ASSERT_TRUE(flat);
  // "two" came from a subfolder, and finding it by its bare name shows that Zip drops the path.
  EXPECT_TRUE(flat->Find("one") && flat->Find("two"));

  // CompressDir must replace what is at the output path; these bytes are not a zip.
  dir.Write("tree.zip", "old file replaced");
  ASSERT_TRUE(KoAssetHelper::CompressDir((dir.path() / "src").string(), (dir.path() / "tree.zip").string(), &error));
  ASSERT_TRUE(KoAssetHelper::DecompressDir((dir.path() / "tree.zip").string(), (dir.path() / "out").string(), &error))
      << error;
  // The folder "deep" survives the round trip, unlike with Unzip.
  EXPECT_EQ(Read(dir.path() / "out" / "deep" / "two"), "22");
  EXPECT_EQ(Read(dir.path() / "out" / "one"), "1");

  // Packing nothing is a success and gives an archive that opens with no entries.
  ASSERT_TRUE(KoAssetHelper::Zip({}, (dir.path() / "empty.zip").string(), &error)) << error;
  auto empty = engine::ZipReader::OpenFile(dir.path() / "empty.zip", &error);
  ASSERT_TRUE(empty) << error;
  EXPECT_EQ(empty->size(), 0u);
}

TEST(WriteFileAtomic, ReplacesTheWholeFile) {
  engine::testing::TempDir dir;
  // The old content is much longer than the new, so a tail left over from it would show in the
  // comparison.
  dir.Write("abversion", std::string(4000, 'L'));
  ASSERT_TRUE(KoAssetHelper::WriteFileAtomic(dir.path() / "abversion", "short"));
  EXPECT_EQ(Read(dir.path() / "abversion"), "short");
  // The temporary file belongs in the destination's folder, so a missing folder fails at the open.
  EXPECT_FALSE(KoAssetHelper::WriteFileAtomic(dir.path() / "missing" / "abversion", "x"));
}

}  // namespace
}  // namespace content
