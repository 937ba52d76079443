#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "server/game_server.h"
#include "server/server_log.h"
#include "server/test_client.h"
#include "server/test_tokens.h"

namespace pawarena::server {

inline std::vector<uint16_t> Ids(const std::vector<TestClient::Frame>& frames) {
  std::vector<uint16_t> ids;
  for (const auto& f : frames) ids.push_back(f.id);
  return ids;
}

// A game server on a free loopback port with its own account folder, and clients for it.
class GameServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogQuiet(true);
    dir_ = std::filesystem::temp_directory_path() / ("pawarena-server-" + std::to_string(std::random_device{}()));
    data_ = game::GameData::Load(PAWARENA_TEST_TABLES_DIR, ".bytes");
    options_.port = 0;
    options_.data_dir = dir_;
    options_.starter = {.background = 4001, .hat = 3001, .points = 100};
    options_.token_key = TestStorePublicKey();
  }
  void TearDown() override {
    server_.reset();
    std::filesystem::remove_all(dir_);
  }
  void StartServer() {
    server_ = std::make_unique<GameServer>(options_, data_);
    ASSERT_TRUE(server_->Start());
  }
  std::unique_ptr<TestClient> Client() { return std::make_unique<TestClient>(server_->port()); }

  std::filesystem::path dir_;
  std::shared_ptr<const game::GameData> data_;
  GameServerOptions options_;
  std::unique_ptr<GameServer> server_;
};

}  // namespace pawarena::server
