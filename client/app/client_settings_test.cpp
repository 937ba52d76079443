/*
 * Checks the reading of settings through files written to temporary folders: store entries must
 * reach the store SDK's struct, unusable files must be refused with a telling message, and null
 * members must leave the defaults in place. The cases sit in tables, and each one works in a
 * TempDir of its own.
 */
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
  // The two documents differ only in store_region: the first sets it, the second leaves it out and
  // must come back with the struct's default, "cn".
  const Case cases[] = {
      {R"({"store_client_id": "abcdefghij01234567", "store_client_token": "Tok", "store_server_url": "https://s.example",
           "store_region": "cn-east", "anti_addiction_result": 1030, "store_account": "pawfan"})",
       "cn-east"},
      {R"({"store_client_id": "abcdefghij01234567", "store_client_token": "Tok", "store_server_url": "https://s.example",
           "anti_addiction_result": 1030, "store_account": "pawfan"})",
       "cn"},
  };
  for (const auto& c : cases) {
    engine::testing::TempDir dir;
    dir.Write("client.json", c.json);
    auto settings = LoadClientSettings(dir.path() / "client.json");
    // An ASSERT rather than an EXPECT, since the next line dereferences the optional.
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

TEST(ClientSettings, AFileThatCannotServeIsRefusedWithItsReason) {
  struct Case {
    const char* name;
    const char* json;  // nullptr: no file at all
    const char* reason;
  };
  // The reasons are fragments from the three ways to fail: the file does not open, the text is no
  // JSON object, or the JSON library throws on a member and its message speaks of the type.
  const Case cases[] = {
      {"missing", nullptr, "cannot open"},
      {"not JSON", "{\"server_port\": ", "is not a JSON object"},
      {"an array", "[1, 2]", "is not a JSON object"},
      {"a string", "\"client\"", "is not a JSON object"},
      {"a number where a port goes", R"({"server_port": "15521"})", "type"},
      {"an object where a host goes", R"({"server_host": {"ip": "1.2.3.4"}})", "type"},
      {"a number where a token goes", R"({"store_client_token": 7})", "type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::testing::TempDir dir;
    // Without the write the folder stays empty, which leads to the open failure.
    if (c.json) dir.Write("client.json", c.json);
    std::string error;
    EXPECT_FALSE(LoadClientSettings(dir.path() / "client.json", &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find("client.json"), std::string::npos) << error;
  }
  // Null members keep their defaults, as absent ones do.
  engine::testing::TempDir dir;
  dir.Write("client.json", R"({"server_port": null, "platform": "web"})");
  auto settings = LoadClientSettings(dir.path() / "client.json");
  ASSERT_TRUE(settings);
  // Compared with a fresh ClientSettings instead of a number, so the test still holds when the
  // default port changes.
  EXPECT_EQ(settings->serverPort, ClientSettings{}.serverPort);
  EXPECT_EQ(settings->platform, "web");
}

}  // namespace
}  // namespace app
