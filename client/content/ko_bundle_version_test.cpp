/*
 * Checks the MD5 helper against known digests, and the manifest for its round trip, its defaults
 * and refusals, and its diff. Manifests are mostly built by one helper from pairs of name and
 * digest, so a test spells out only what it varies.
 */
#include "client/content/ko_bundle_version.h"

#include <gtest/gtest.h>

#include "client/content/md5.h"

namespace content {
namespace {

KoBundleVersion Manifest(std::string version, std::map<std::string, std::string> digests) {
  KoBundleVersion m;
  m.version = std::move(version);
  m.hotfix_url = "http://h/";
  for (auto& [name, md5] : digests) m.bundles[name] = BundleFileInfo{name, 10, md5};
  return m;
}

TEST(Md5, MatchesTheReferenceDigests) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
  };
  for (const auto& [text, digest] : cases) {
    // The length in the failure message tells which text failed: 0, 3, 43 or 1000 bytes.
    EXPECT_EQ(Md5Hex(std::vector<std::uint8_t>(text.begin(), text.end())), digest) << text.size();
  }
}

TEST(KoBundleVersion, WritesMembersInOrderAndReadsItBack) {
  KoBundleVersion m = Manifest("1.0.3", {{"ui", "aa"}});
  m.assets["UI/game_main"] = AssetInfo{"Resources/UI/game_main.json", "UI/game_main", "ui"};
  const std::string json = m.ToJson();
  // Comparing the whole text pins the member order and the lack of whitespace, which the
  // comparison after reading back would miss.
  EXPECT_EQ(
      json,
      R"({"version":"1.0.3","hotfix_url":"http://h/","bundles":{"ui":{"name":"ui","size":10,"md5":"aa"}},)"
      R"("assets":{"UI/game_main":{"location":"Resources/UI/game_main.json","asset":"UI/game_main","bundle":"ui"}}})");
  auto back = KoBundleVersion::Parse(json, "default/");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, m);
}

TEST(KoBundleVersion, KeepsDefaultsForMissingMembersAndRefusesWhatIsNoManifest) {
  // The numeric md5 must read as empty without losing the bundle, and the name must come from the
  // key.
  auto bare = KoBundleVersion::Parse(R"({"version": "1.0.1", "extra": [1], "bundles": {"x": {"md5": 5}}})", "default/");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->hotfix_url, "default/");
  EXPECT_TRUE(bare->assets.empty());
  EXPECT_EQ(bare->bundles.at("x").name, "x");
  EXPECT_EQ(bare->bundles.at("x").md5, "");

  // These cover bad syntax, a document that is no object, and a version that is absent, numeric or
  // empty.
  for (const char* text : {"", "not json", "[1,2]", "{}", R"({"version": 3})", R"({"version": ""})", "{\"version\":"}) {
    std::string error;
    EXPECT_FALSE(KoBundleVersion::Parse(text, "d/", &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(KoBundleVersion, GetDiffListsOnlyBundlesBothHoldWithAnotherDigest) {
  KoBundleVersion old = Manifest("1.0.1", {{"a", "1"}, {"b", "2"}, {"gone", "3"}});
  KoBundleVersion next = Manifest("1.0.2", {{"a", "1"}, {"b", "9"}, {"added", "4"}});
  // The changed size shows that the diff returns the entry of `next`, not the one in `old`.
  next.bundles["b"].size = 77;
  auto diff = old.GetDiff(next);
  ASSERT_EQ(diff.size(), 1u);
  EXPECT_EQ(diff[0], (BundleFileInfo{"b", 77, "9"}));
  EXPECT_TRUE(old.GetDiff(Manifest("1.0.2", {{"a", "1"}, {"b", "2"}, {"gone", "3"}, {"new", "5"}})).empty());
}

}  // namespace
}  // namespace content
