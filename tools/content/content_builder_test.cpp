/*
 * Runs the content build on small folders in a temporary directory and reads the results back from
 * disk through the manifest, zip and asset bundle readers. The build and publish tests share a
 * fixture that writes the same resource tree before each of them. Steps inside a test build on
 * each other: the publish test takes the manifest of a packaged build as its base, then its own
 * published manifest as the base of the next version. The key test follows one pair of files from
 * creation through signing to the refusal of a half-missing pair.
 */
#include "tools/content/content_builder.h"

#include <gtest/gtest.h>

#include "client/content/content_signature.h"
#include "client/content/md5.h"
#include "client/content/sha256.h"
#include "engine/resources/asset_bundle.h"
#include "engine/resources/text_asset.h"
#include "engine/resources/zip_archive.h"
#include "engine/testing/temp_dir.h"
#include "engine/view/view_asset.h"
#include "tools/content/content_signing.h"

namespace content_build {
namespace {

TEST(PlaceFile, GroupsStoreFilesIntoBundles) {
  struct Case {
    const char* path;
    const char* bundle;
    const char* asset;
  };
  // Bundle names are lower case while asset names keep their case and lose the extension, so
  // atlas/Pet.png and atlas/Pet.json meet in the same bundle under the same asset name. A Configs
  // file is the exception for assets: its name drops the folder.
  const Case cases[] = {
      {"UI/game_main.json", "ui", "UI/game_main"},
      {"atlas/Pet.png", "atlas_pet", "atlas/Pet"},
      {"atlas/Pet.json", "atlas_pet", "atlas/Pet"},
      {"textures/single/2001.png", "textures", "textures/single/2001"},
      {"Audio/denglu_BGM.wav", "audio", "Audio/denglu_BGM"},
      {"Effect/CFX3_Hit_SmokePuff.json", "effect", "Effect/CFX3_Hit_SmokePuff"},
      {"Configs/pet_tbpet.bytes", "configs_pet_tbpet", "pet_tbpet"},
  };
  for (const auto& c : cases) {
    auto place = PlaceFile(c.path);
    // The assertion ends the test on an empty result, before the lines below dereference it.
    ASSERT_TRUE(place) << c.path;
    EXPECT_EQ(place->bundle, c.bundle) << c.path;
    EXPECT_EQ(place->asset, c.asset) << c.path;
  }
  // Scene files and files outside the known folders have no place; the build test relies on the
  // same rule when it expects Scenes/app to be absent from the manifest.
  EXPECT_FALSE(PlaceFile("Scenes/app.json"));
  EXPECT_FALSE(PlaceFile("notes.txt"));
}

class ContentBuild : public ::testing::Test {
 protected:
  // The panel's sprite reference to atlas/comm is what makes the ui bundle depend on atlas_comm.
  // The scene file is there to be left out. Each test gets its own fixture object, so files
  // rewritten by one test do not reach another.
  void SetUp() override {
    dir_.Write("res/UI/panel.json",
               R"({"name": "panel", "components": [{"type": "Image", "sprite": "atlas/comm:bg"}]})");
    dir_.Write("res/atlas/comm.png", std::string("png"));
    dir_.Write("res/atlas/comm.json", R"({"sprites": {}})");
    dir_.Write("res/Configs/shop_tbshop.bytes", std::string("\x01\x02", 2));
    dir_.Write("res/Scenes/app.json", "{}");
  }
  engine::testing::TempDir dir_;
};

TEST_F(ContentBuild, WritesBundlesManifestAndArchiveAndTheSameFilesGiveTheSameDigests) {
  std::string error;
  ASSERT_TRUE(BuildPackaged(dir_.path() / "res", dir_.path() / "out", "1.0.1", "", &error)) << error;
  auto manifest = ReadManifest(dir_.path() / "out" / "abversion", &error);
  ASSERT_TRUE(manifest) << error;
  EXPECT_EQ(manifest->version, "1.0.1");
  std::vector<std::string> names;
  for (const auto& [name, _] : manifest->bundles) names.push_back(name);
  // The comparison depends on order, and capital A sorts before the lower-case names. The five
  // files written by SetUp give three bundles, because the two comm files share one and the scene
  // has none; Android, which holds the dependency manifest, is the fourth.
  EXPECT_EQ(names, (std::vector<std::string>{"Android", "atlas_comm", "configs_shop_tbshop", "ui"}));
  EXPECT_EQ(manifest->assets.at("UI/panel").bundle, "ui");
  // The manifest's key keeps the folder, while the name inside the bundle does not.
  EXPECT_EQ(manifest->assets.at("Configs/shop_tbshop").asset, "shop_tbshop");
  EXPECT_FALSE(manifest->assets.count("Scenes/app"));

  auto archive = engine::ZipReader::OpenFile(dir_.path() / "out" / "1.0.1.zip", &error);
  ASSERT_TRUE(archive) << error;
  EXPECT_EQ(archive->size(), 4u);

  // The dependency manifest knows the view needs its atlas.
  auto android = engine::AssetBundle::LoadFromFile(dir_.path() / "out" / "bundles" / "Android", &error);
  ASSERT_TRUE(android) << error;
  auto text = android->LoadAsset<engine::TextAsset>("AssetBundleManifest");
  ASSERT_TRUE(text);
  auto dependencies = engine::AssetBundleManifest::Parse(text->text());
  ASSERT_TRUE(dependencies);
  EXPECT_EQ(dependencies->GetAllDependencies("ui"), std::vector<std::string>{"atlas_comm"});

  // A second build of the untouched folder goes to another place, so equal bundle entries show
  // that the output path does not enter the digests.
  ASSERT_TRUE(BuildPackaged(dir_.path() / "res", dir_.path() / "again", "1.0.1", "", &error)) << error;
  EXPECT_EQ(ReadManifest(dir_.path() / "again" / "abversion", &error)->bundles, manifest->bundles);
}

TEST_F(ContentBuild, PublishArchivesOnlyTheChangedAndNewBundlesUnderTheNextVersion) {
  std::string error;
  // The version ends in 99 so that the step has to carry: the publish below expects 1.1.1, not
  // 1.0.100.
  ASSERT_TRUE(BuildPackaged(dir_.path() / "res", dir_.path() / "out", "1.0.99", "", &error)) << error;
  // One bundle is changed and one is added, while the atlas and the config stay as they were and
  // so must not appear in the archive.
  dir_.Write("res/UI/panel.json", R"({"name": "panel2"})");
  dir_.Write("res/Audio/click.wav", std::string("RIFF"));
  const auto keys = content::ContentSignature::Generate();
  // The first empty string leaves the version to be stepped from the base; the second is the
  // hot-fix address.
  auto published = Publish(dir_.path() / "res", dir_.path() / "out" / "abversion", dir_.path() / "server", "", "",
                           keys.secretHex, &error);
  ASSERT_TRUE(published) << error;
  EXPECT_EQ(published->manifest.version, "1.1.1");
  // The view no longer refers to the atlas, so the dependency manifest changed as well.
  EXPECT_EQ(published->archived, (std::vector<std::string>{"Android", "audio", "ui"}));
  auto archive = engine::ZipReader::OpenFile(dir_.path() / "server" / "1.1.1.zip", &error);
  ASSERT_TRUE(archive) << error;
  EXPECT_EQ(archive->size(), 3u);
  auto served = ReadManifest(dir_.path() / "server" / "abversion", &error);
  ASSERT_TRUE(served) << error;
  EXPECT_EQ(*served, published->manifest);
  // The manifest names its archive by size and SHA-256, and is signed as written.
  const auto& archiveInfo = served->archives.at("1.1.1");
  EXPECT_EQ(archiveInfo.name, "1.1.1.zip");
  EXPECT_EQ(archiveInfo.size,
            static_cast<std::int64_t>(std::filesystem::file_size(dir_.path() / "server" / "1.1.1.zip")));
  EXPECT_EQ(archiveInfo.sha256, content::Sha256::OfFile(dir_.path() / "server" / "1.1.1.zip"));
  EXPECT_TRUE(VerifyManifest(dir_.path() / "server" / "abversion", keys.publicHex, &error)) << error;
  // The public key of an unrelated pair must be refused, which shows that the result depends on
  // the key and not just on a signature file being there.
  EXPECT_FALSE(
      VerifyManifest(dir_.path() / "server" / "abversion", content::ContentSignature::Generate().publicHex, &error));

  // The next version keeps the archive of this one beside its own.
  dir_.Write("res/UI/panel.json", R"({"name": "panel3"})");
  // The base is now the manifest that the first publish wrote, in the same folder that receives
  // the new one.
  auto next = Publish(dir_.path() / "res", dir_.path() / "server" / "abversion", dir_.path() / "server", "", "",
                      keys.secretHex, &error);
  ASSERT_TRUE(next) << error;
  EXPECT_EQ(next->manifest.archives.size(), 2u);
  // The older entry is carried over unchanged, so its size and hash still describe the zip made
  // earlier.
  EXPECT_EQ(next->manifest.archives.at("1.1.1"), archiveInfo);

  // Without a key nothing is published.
  EXPECT_FALSE(
      Publish(dir_.path() / "res", dir_.path() / "server" / "abversion", dir_.path() / "other", "", "", "", &error));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "other" / "abversion"));
}

TEST(KeyFiles, AreMadeOnceWithTheSecretReadableByItsOwnerOnly) {
  engine::testing::TempDir dir;
  const auto secret = dir.path() / "keys" / "publisher.key";
  const auto pub = dir.path() / "keys" / "publisher.pub";
  bool created = false;
  std::string error;
  ASSERT_TRUE(EnsureKeyPair(secret, pub, &created, &error)) << error;
  EXPECT_TRUE(created);
  // The mask leaves only the read, write and execute bits of owner, group and others, so equality
  // means exactly mode 0600.
  EXPECT_EQ(std::filesystem::status(secret).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const auto first = ReadKey(pub, &error);
  ASSERT_TRUE(first);
  EXPECT_TRUE(content::ContentSignature::IsPublicKey(*first));
  // A second call finds both files, sets the flag back to false and leaves the public key as it
  // was.
  ASSERT_TRUE(EnsureKeyPair(secret, pub, &created, &error));
  EXPECT_FALSE(created);
  EXPECT_EQ(ReadKey(pub, &error), first);
  // A signature made with the secret verifies with the public key.
  dir.Write("abversion", R"({"version":"1.0.2"})");
  ASSERT_TRUE(SignManifest(dir.path() / "abversion", *ReadKey(secret, &error), &error)) << error;
  EXPECT_TRUE(VerifyManifest(dir.path() / "abversion", *first, &error)) << error;
  // With the secret left alone, a new pair would replace or contradict it, so the call has to
  // fail.
  std::filesystem::remove(pub);
  EXPECT_FALSE(EnsureKeyPair(secret, pub, &created, &error));
}

}  // namespace
}  // namespace content_build
