/*
 * Exercises the generated tables against byte arrays held in memory. LoaderOf turns a map from
 * file name to bytes into the loader that cfg::Tables and LoadTable call, and a name outside the
 * map counts as a missing file. Tests of the whole set start from EmptyTables, while tests of a
 * single table hand its bytes straight to LoadTable. The assertions then cover load order, field
 * values, row identity, key lookup, text form and the errors raised.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cfg/tables.h"
#include "client/config/load_table.h"
#include "client/config/pet_attr_key.h"
#include "client/config/table_error.h"

namespace config {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The loader owns its map and hands out copies, so it can be called repeatedly. `asked` is only
// borrowed and must outlive the loader; a name is recorded before the lookup, so missing files
// show up in it too.
TableLoader LoaderOf(std::map<std::string, Bytes> files, std::vector<std::string>* asked = nullptr) {
  return [files = std::move(files), asked](const std::string& name) -> std::optional<Bytes> {
    if (asked) asked->push_back(name);
    auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return it->second;
  };
}

// The single zero byte is a row count of 0, which loads as an empty table; a file of no bytes at
// all fails.
std::map<std::string, Bytes> EmptyTables() {
  std::map<std::string, Bytes> files;
  for (const std::string& name : cfg::Tables::FileNames()) files[name] = {0x00};
  return files;
}

// Two shop rows: {1, "abc", 300, 1} and {200, "", 0, 2}.
const Bytes kTwoShopRows = {0x02, 0x01, 0x03, 'a', 'b', 'c', 0x81, 0x2C, 0x01, 0x80, 0xC8, 0x00, 0x00, 0x02};

std::unique_ptr<cfg::shop::TbShop> LoadShop(const Bytes& bytes) {
  return LoadTable<cfg::shop::TbShop>(LoaderOf({{"shop_tbshop", bytes}}), "shop_tbshop");
}

TEST(Tables, LoadsEveryFileOnceInTheFixedOrder) {
  std::vector<std::string> asked;
  cfg::Tables tables(LoaderOf(EmptyTables(), &asked));
  const std::vector<std::string> order = {"pet_tbpet",   "pet_tbpetattr", "prop_tbprop", "prop_tbpropattr",
                                          "shop_tbshop", "hat_tbhat",     "hat_tbhatpet"};
  EXPECT_EQ(asked, order);
  EXPECT_EQ(cfg::Tables::FileNames(), order);
  EXPECT_TRUE(tables.TbPet().DataList().empty());
  EXPECT_TRUE(tables.TbHatPet().DataMap().empty());
  EXPECT_EQ(tables.TbShop().name(), "shop.TbShop");
}

TEST(Tables, AMissingOrBrokenFileFailsNamingIt) {
  struct Case {
    std::string file;
    std::optional<Bytes> bytes;  // none: the file is missing
  };
  // Three ways to fail: no file, a file without even a row count, and one that promises a row but
  // ends early. The other six tables stay valid, so the name in the error must be that of the
  // broken one.
  const std::vector<Case> cases = {
      {"hat_tbhatpet", std::nullopt},
      {"pet_tbpet", Bytes{}},
      {"prop_tbpropattr", Bytes{0x01, 0x05}},
  };
  for (const Case& c : cases) {
    std::map<std::string, Bytes> files = EmptyTables();
    if (c.bytes)
      files[c.file] = *c.bytes;
    else
      files.erase(c.file);
    try {
      cfg::Tables tables(LoaderOf(files));
      ADD_FAILURE() << c.file << " loaded";
    } catch (const TableLoadError& e) {
      EXPECT_EQ(e.file(), c.file);
    }
  }
}

TEST(Tables, ShopRowsReadFieldByFieldInFileOrder) {
  auto shop = LoadShop(kTwoShopRows);
  ASSERT_EQ(shop->DataList().size(), 2u);
  const cfg::shop::Shop& first = shop->DataList()[0];
  EXPECT_EQ(first.Id(), 1);
  EXPECT_EQ(first.Name(), "abc");
  EXPECT_EQ(first.Cost(), 300);
  EXPECT_EQ(first.Type(), 1);
  EXPECT_EQ(first.GetTypeId(), 2144999182);
  EXPECT_EQ(first.ToString(), "{ Id:1,Name:abc,Cost:300,Type:1,}");
  // Comparing addresses shows that the indexer and the list give the same row object, not a copy.
  EXPECT_EQ(&(*shop)[200], &shop->DataList()[1]);
  EXPECT_EQ(shop->Get(200).Type(), 2);
}

TEST(Tables, TruncationAtEveryByteFailsAndTrailingBytesAreIgnored) {
  // The cuts run from 0 to 13 of the 14 bytes, so they land between fields as well as inside them.
  for (std::size_t length = 0; length < kTwoShopRows.size(); ++length) {
    const Bytes part(kTwoShopRows.begin(), kTwoShopRows.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_THROW(LoadShop(part), TableLoadError) << "cut at " << length;
  }
  // A pet row ends in a list: a file cut inside that list fails too instead of shortening it.
  const Bytes pet = {0x01, 0x01, 0x01, 'p', 0x01, 0x03, 0x02, 0x03, 0x02, 0x07, 0x08};
  // Cut at 10, the list still announces two numbers but only the 7 is left, which must throw and
  // not give {7}.
  for (std::size_t length = 0; length < pet.size(); ++length) {
    const Bytes part(pet.begin(), pet.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_THROW(LoadTable<cfg::pet::TbPet>(LoaderOf({{"pet_tbpet", part}}), "pet_tbpet"), TableLoadError)
        << "cut at " << length;
  }
  EXPECT_EQ(LoadTable<cfg::pet::TbPet>(LoaderOf({{"pet_tbpet", pet}}), "pet_tbpet")->Get(1).Add(),
            (std::vector<std::int32_t>{7, 8}));

  // Reading stops after the announced number of rows, so the three extra bytes are not taken for a
  // third row.
  Bytes longer = kTwoShopRows;
  longer.insert(longer.end(), {0xFF, 0xFF, 0x00});
  EXPECT_EQ(LoadShop(longer)->DataList().size(), 2u);
  EXPECT_TRUE(LoadShop({0x00})->DataList().empty());
}

TEST(Tables, DataListKeepsFileOrderAndDuplicateIdsFail) {
  // Ids 5, 2, 9 are out of order, so a list built from a sorted map would give 2, 5, 9 and fail
  // here.
  auto shop = LoadShop({0x03, 0x05, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x01, 0x09, 0x00, 0x00, 0x01});
  std::vector<std::int32_t> ids;
  for (const auto& row : shop->DataList()) ids.push_back(row.Id());
  EXPECT_EQ(ids, (std::vector<std::int32_t>{5, 2, 9}));

  try {
    // The two rows share Id 3 but differ in Type: a repeat fails even when the rows are not
    // identical.
    LoadShop({0x02, 0x03, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x02});
    ADD_FAILURE() << "a repeated Id loaded";
  } catch (const TableLoadError& e) {
    EXPECT_EQ(e.file(), "shop_tbshop");
    EXPECT_NE(std::string(e.what()).find("Id 3"), std::string::npos);
  }
}

TEST(Tables, MissingKeysFailOnGetAndGiveNoneOnGetOrDefault) {
  auto shop = LoadShop(kTwoShopRows);
  EXPECT_EQ(shop->GetOrDefault(42), nullptr);
  EXPECT_EQ(shop->GetOrDefault(1), &shop->DataList()[0]);
  try {
    (*shop)[42];
    ADD_FAILURE() << "the indexer found 42";
  } catch (const KeyNotFoundError& e) {
    EXPECT_EQ(e.table(), "shop.TbShop");
    EXPECT_EQ(e.key(), 42);
  }
  EXPECT_THROW(shop->Get(-1), KeyNotFoundError);
}

TEST(Tables, PetAttrWithAnEmptyListAndItsKey) {
  // Id 5712, "x", level 12, exp 2, trigger 1, trigby 0, AffArgs [], AffTarget [1], "d".
  const Bytes bytes = {0x01, 0x96, 0x50, 0x01, 'x', 0x0C, 0x02, 0x01, 0x00, 0x00, 0x01, 0x01, 0x01, 'd'};
  auto attrs = LoadTable<cfg::pet::TbPetAttr>(LoaderOf({{"pet_tbpetattr", bytes}}), "pet_tbpetattr");
  // PetAttrKey(57, 12) is 5712, the Id stored in the row, so this lookup ties the key helper to
  // the ids in the data.
  const cfg::pet::PetAttr& row = (*attrs)[PetAttrKey(57, 12)];
  EXPECT_EQ(row.Level(), 12);
  EXPECT_TRUE(row.AffArgs().empty());
  EXPECT_EQ(row.AffTarget(), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(row.Dese(), "d");
  EXPECT_EQ(row.ToString(), "{ Id:5712,Name:x,Level:12,Exp:2,Trigger:1,Trigby:0,AffArgs:[],AffTarget:[1],Dese:d,}");
}

TEST(Tables, PetAttrKeyJoinsTheDecimalDigits) {
  struct Case {
    std::int32_t pet, level, key;
  };
  // Pet 57 at level 12 gives 57 * 100 + 12 = 5712. 214748364 with 7 gives 2147483647, the largest
  // int32; 8 would pass it by one, so the answer is -1, as it is for a negative pet.
  for (const Case& c : std::vector<Case>{{57, 1, 571},
                                         {57, 3, 573},
                                         {57, 12, 5712},
                                         {101, 2, 1012},
                                         {214748364, 7, 2147483647},
                                         {214748364, 8, -1},
                                         {-5, 1, -1}}) {
    EXPECT_EQ(PetAttrKey(c.pet, c.level), c.key) << c.pet << "/" << c.level;
  }
}

TEST(Tables, FloatsAndNestedListsInTheTextForm) {
  // Hat {1, "h", 1.5, -2.25}; PropAttr with AffArgs [[4,2],[13,1]] and AffTarget [3, -1].
  const Bytes hat = {0x01, 0x01, 0x01, 'h', 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x10, 0xC0};
  auto hats = LoadTable<cfg::hat::TbHat>(LoaderOf({{"hat_tbhat", hat}}), "hat_tbhat");
  // -2.25 has an exact binary form, so plain equality works without a tolerance.
  EXPECT_EQ(hats->Get(1).Y(), -2.25f);
  EXPECT_EQ(hats->Get(1).ToString(), "{ Id:1,Name:h,X:1.5,Y:-2.25,}");

  const Bytes prop = {0x01, 0x07, 0x00, 0x01, 0x02, 0x03, 0x02, 0x02, 0x04, 0x02, 0x02,
                      0x0D, 0x01, 0x02, 0x03, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  auto props = LoadTable<cfg::prop::TbPropAttr>(LoaderOf({{"prop_tbpropattr", prop}}), "prop_tbpropattr");
  EXPECT_EQ(props->Get(7).ToString(),
            "{ Id:7,Name:,UseTarget:1,Trigger:2,Trigby:3,AffArgs:[[4,2],[13,1]],AffTarget:[3,-1],Dese:,}");
}

}  // namespace
}  // namespace config
