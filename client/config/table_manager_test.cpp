/*
 * Drives TableManager through the shipped resources, through small in-memory loaders and through a
 * folder that does not exist, then checks which tables are left. A memory sink on the engine log
 * lets a case look for the name of the failing file. The first two cases expect no tables at their
 * start, so the shared instance must not have loaded successfully before them.
 */
#include "client/config/table_manager.h"

#include <gtest/gtest.h>

#include "client/config/table_error.h"
#include "engine/core/engine.h"
#include "engine/core/memory_log_sink.h"
#include "engine/resources/resources.h"

namespace config {
namespace {

class TableManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = std::make_shared<engine::MemoryLogSink>();
    engine::Log::AddSink(log_);
  }
  void TearDown() override {
    engine::Log::RemoveSink(log_);
  }
  std::shared_ptr<engine::MemoryLogSink> log_;
};

TEST_F(TableManagerTest, InitLoadsTheShippedTablesThroughTheLoaderFacade) {
  engine::Resources::SetRoot(PAWARENA_RESOURCES_DIR);
  TableManager* manager = TableManager::Instance();
  EXPECT_FALSE(manager->isLoaded());
  EXPECT_THROW(manager->Config(), TableError);
  manager->Init();
  ASSERT_TRUE(manager->isLoaded());
  EXPECT_EQ(manager->Config().TbPet()[1001].Rank(), 1);
  EXPECT_EQ(manager->tables.get(), &manager->Config());
}

TEST_F(TableManagerTest, ABrokenFileFailsInitWithTheFileNamedAndKeepsWhatWasLoaded) {
  TableManager* manager = TableManager::Instance();
  EXPECT_THROW(manager->Init([](const std::string&) { return std::nullopt; }), TableLoadError);
  EXPECT_FALSE(manager->isLoaded());
  EXPECT_TRUE(log_->Contains("pet_tbpet"));

  // A lone zero byte is a row count of 0, so every table loads without rows.
  manager->Init([](const std::string&) { return std::vector<std::uint8_t>{0x00}; });
  ASSERT_TRUE(manager->isLoaded());
  const cfg::Tables* loaded = &manager->Config();
  try {
    manager->Init([](const std::string& file) -> std::optional<std::vector<std::uint8_t>> {
      // The count promises one row but no byte follows, so reading that row runs out and throws.
      if (file == "hat_tbhat") return std::vector<std::uint8_t>{0x01};
      return std::vector<std::uint8_t>{0x00};
    });
    ADD_FAILURE() << "a cut hat table loaded";
  } catch (const TableLoadError& e) {
    EXPECT_EQ(e.file(), "hat_tbhat");
  }
  // The same address proves that the failed Init kept the old object.
  EXPECT_EQ(&manager->Config(), loaded);
}

TEST_F(TableManagerTest, AMissingResourceFolderFailsInit) {
  engine::Resources::SetRoot("/nonexistent-pawarena-resources");
  EXPECT_THROW(TableManager::Instance()->Init(), TableLoadError);
}

}  // namespace
}  // namespace config
