/*
 * Tries the record functions on a real folder in the system's temporary directory, built anew
 * before each test and removed after it, and checks both the return values and what is on disk
 * afterwards.
 */
#include "server/game/record_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "server/server_log.h"

namespace pawarena::server::game {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class RecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogQuiet(true);
    // The process id keeps test processes running at the same time out of each other's folder;
    // remains under the same name are cleared first.
    dir_ = std::filesystem::temp_directory_path() / ("pawarena-record-file-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(RecordFileTest, APlantedLinkIsNeitherFollowedNorReplacedAndAnExistingRecordStays) {
  std::ofstream(dir_ / "outside.txt") << "precious";
  std::filesystem::create_symlink(dir_ / "outside.txt", dir_ / "game1_round1_battle1_camp1.json");
  // The link itself occupies the name, so the rename that refuses to replace fails without looking
  // at where the link leads.
  EXPECT_FALSE(WriteNewFile(dir_ / "game1_round1_battle1_camp1.json", "record"));
  EXPECT_EQ(ReadAll(dir_ / "outside.txt"), "precious");
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "game1_round1_battle1_camp1.json"));

  ASSERT_TRUE(WriteNewFile(dir_ / "game1_round1_battle1_camp2.json", "first"));
  EXPECT_FALSE(WriteNewFile(dir_ / "game1_round1_battle1_camp2.json", "second"));
  EXPECT_EQ(ReadAll(dir_ / "game1_round1_battle1_camp2.json"), "first");
  // A link planted where the temporary file goes is not followed either.
  auto temp = dir_ / "game1_round1_battle1_camp3.json";
  // Has to match the name WriteNewFile builds for its temporary file; with another name the link
  // would not be in the way and the write would succeed.
  temp += ".tmp" + std::to_string(::getpid());
  std::filesystem::create_symlink(dir_ / "outside.txt", temp);
  EXPECT_FALSE(WriteNewFile(dir_ / "game1_round1_battle1_camp3.json", "record"));
  EXPECT_EQ(ReadAll(dir_ / "outside.txt"), "precious");
  size_t left = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++left;
  EXPECT_EQ(left, 4u) << "outside.txt, two links and one record: no temporary file left";
}

TEST_F(RecordFileTest, EachRunGetsAFolderOfItsOwn) {
  // Both calls will mostly fall in the same second, so the second folder usually differs by its
  // "-1" suffix.
  auto first = NewRecordRunFolder(dir_ / "records");
  auto second = NewRecordRunFolder(dir_ / "records");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(std::filesystem::is_directory(*first));
  EXPECT_TRUE(std::filesystem::is_directory(*second));
}

}  // namespace
}  // namespace pawarena::server::game
