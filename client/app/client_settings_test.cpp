#include "client/app/client_settings.h"

#include <gtest/gtest.h>

#include "engine/testing/temp_dir.h"

namespace app {
namespace {

TEST(ClientSettings, TheStoreStartsWithTheFilesStoreEntries) {
  struct Case {
    const char* json;
    const char* region;
  };
  const Case cases[] = {
      {R"({"store_client_id": "abcdefghij01234567", "store_client_token": "Tok", "store_server_url": "https://s.example",
           "store_region": "cn-east", "anti_addiction_result": 1030, "store_account": "pawfan"})", "cn-east"},
      {R"({"store_client_id": "abcdefghij01234567", "store_client_token": "Tok", "store_server_url": "https://s.example",
           "anti_addiction_result": 1030, "store_account": "pawfan"})", "cn"},
  };
  for (const auto& c : cases) {
    engine::testing::TempDir dir;
    dir.Write("client.json", c.json);
    auto settings = LoadClientSettings(dir.path() / "client.json");
    ASSERT_TRUE(settings) << c.json;
    const store::StoreSettings store = StoreSettingsOf(*settings);
    EXPECT_EQ(store.clientId, "abcdefghij01234567");
    EXPECT_EQ(store.clientToken, "Tok");
    EXPECT_EQ(store.serverUrl, "https://s.example");
    EXPECT_EQ(store.region, c.region);
    EXPECT_EQ(store.antiAddictionResult, 1030);
    EXPECT_EQ(store.presetAccount, "pawfan");
  }
}

}  // namespace
}  // namespace app
