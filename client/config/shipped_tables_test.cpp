// The game's own tables, as the build ships them: they load, and they keep the data rules
// the server relies on (assets/tables/README.md).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "cfg/tables.h"
#include "client/config/pet_attr_key.h"

namespace config {
namespace {

// The loader handed to cfg::Tables. A file that cannot be opened gives none, which is how a
// TableLoader reports a missing table.
std::optional<std::vector<std::uint8_t>> ReadShipped(const std::string& name) {
  // Binary mode keeps the platform from translating line endings, which would change table bytes.
  std::ifstream in(std::filesystem::path(PAWARENA_CONFIGS_DIR) / (name + PAWARENA_TABLE_EXT), std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const cfg::Tables& Shipped() {
  // Built on first use and shared by both tests and CheckAbility. If loading throws, the static
  // stays unset and the next call tries again.
  static const cfg::Tables tables(ReadShipped);
  return tables;
}

// The second element of Add marks a token. Tokens are left out of the shop counts and may lack an
// ability. The size test keeps the index in range; the pet test reports a wrong size itself.
bool IsToken(const cfg::pet::Pet& pet) { return pet.Add().size() > 1 && pet.Add()[1] == 1; }

// The skill ids that an effect entry of kind 12 may name in its second element.
const std::set<int> kSkills = {9001, 9002, 9003, 9004, 9005,  9006,  9007,  9008,  9009,  9010,  9011,
                               9012, 9013, 9014, 9015, 10001, 10002, 10003, 10004, 10005, 10006, 10007};

// Checks one ability's lists and collects the effect kinds it uses.
void CheckAbility(const std::string& where, int trigger, int trigby, const std::vector<std::vector<std::int32_t>>& args,
                  const std::vector<std::int32_t>& targets, std::set<int>& kinds) {
  EXPECT_GE(trigger, 0) << where;
  EXPECT_LE(trigger, 11) << where;
  EXPECT_GE(trigby, 0) << where;
  EXPECT_LE(trigby, 3) << where;
  // The two lists run in parallel: targets[i] belongs to args[i].
  EXPECT_EQ(args.size(), targets.size()) << where << ": one target per effect entry";
  // This holds both ways: trigger 0 must come with no effects, and any other trigger with at least
  // one.
  EXPECT_EQ(args.empty(), trigger == 0) << where << ": an ability has a trigger, no ability has none";
  for (int target : targets) {
    EXPECT_GE(target, 1) << where;
    EXPECT_LE(target, 17) << where;
  }
  for (const auto& entry : args) {
    // Needed before entry[0] is read. A failed ASSERT leaves only this function, so the caller
    // goes on to its next level or goods.
    ASSERT_GE(entry.size(), 1u) << where;
    kinds.insert(entry[0]);
    EXPECT_GE(entry[0], 1) << where;
    EXPECT_LE(entry[0], 13) << where;
    // An entry of kind 12 reads {12, skill, ...}. For skill 9001 it has six elements and the third
    // is the id of the summoned pet, as in {12, 9001, 1001, x, y, z}.
    if (entry[0] == 12) {
      ASSERT_GE(entry.size(), 2u) << where;
      EXPECT_TRUE(kSkills.count(entry[1])) << where << ": skill " << entry[1];
      if (entry[1] == 9001) {
        ASSERT_EQ(entry.size(), 6u) << where;
        EXPECT_NE(Shipped().TbPet().GetOrDefault(entry[2]), nullptr) << where << ": summons pet " << entry[2];
      }
    } else if (entry[0] != 8 || entry.size() > 1) {
      // Only kind 8 may stand alone, as {8}. Any other kind handled here needs a second element,
      // so {3} fails and {3, 2} passes.
      EXPECT_GE(entry.size(), 2u) << where << ": kind " << entry[0] << " needs its amount";
    }
  }
}

TEST(ShippedTables, EveryPetHasThreeLevelsAHatPlaceAndWellFormedAbilities) {
  const cfg::Tables& tables = Shipped();
  std::set<int> kinds;
  std::map<int, int> shopPetsByTier;
  for (const cfg::pet::Pet& pet : tables.TbPet().DataList()) {
    const std::string where = "pet " + std::to_string(pet.Id());
    EXPECT_FALSE(pet.Name().empty()) << where;
    EXPECT_GE(pet.Rank(), 1) << where;
    EXPECT_LE(pet.Rank(), 6) << where;
    EXPECT_GT(pet.Atk(), 0) << where;
    EXPECT_GT(pet.Health(), 0) << where;
    EXPECT_EQ(pet.Add().size(), 2u) << where;
    if (!IsToken(pet)) ++shopPetsByTier[pet.Rank()];
    EXPECT_NE(tables.TbHatPet().GetOrDefault(pet.Id()), nullptr) << where << " has no hat place";
    for (int level = 1; level <= 3; ++level) {
      // For pet 1001 at level 2 the key is 10012.
      const cfg::pet::PetAttr* attr = tables.TbPetAttr().GetOrDefault(PetAttrKey(pet.Id(), level));
      // Guards the reads through attr below. In the test body a failed ASSERT ends the whole test,
      // so later pets and the goods go unchecked.
      ASSERT_NE(attr, nullptr) << where << " has no level " << level;
      EXPECT_EQ(attr->Level(), level);
      EXPECT_EQ(attr->Name(), pet.Name());
      EXPECT_GT(attr->Exp(), 0) << where;
      EXPECT_FALSE(attr->Dese().empty()) << where;
      if (!IsToken(pet)) {
        EXPECT_FALSE(attr->AffArgs().empty()) << where << " level " << level << " has no ability";
      }
      CheckAbility(where + " level " + std::to_string(level), attr->Trigger(), attr->Trigby(), attr->AffArgs(),
                   attr->AffTarget(), kinds);
    }
  }
  // Each pet was found with its three levels above, so equal counts also rule out level rows that
  // belong to no pet.
  EXPECT_EQ(tables.TbPetAttr().DataList().size(), 3 * tables.TbPet().DataList().size());
  EXPECT_EQ(tables.TbHatPet().DataList().size(), tables.TbPet().DataList().size());
  int shopPets = 0;
  for (int tier = 1; tier <= 6; ++tier) {
    // A tier without pets is created here with count 0 and fails the check.
    EXPECT_GE(shopPetsByTier[tier], 3) << "tier " << tier;
    shopPets += shopPetsByTier[tier];
  }
  EXPECT_GE(shopPets, 24);

  for (const cfg::prop::Prop& prop : tables.TbProp().DataList()) {
    const cfg::prop::PropAttr* attr = tables.TbPropAttr().GetOrDefault(prop.Id());
    ASSERT_NE(attr, nullptr) << "goods " << prop.Id() << " have no effect";
    EXPECT_GE(prop.Type(), 1);
    EXPECT_LE(prop.Type(), 4);
    EXPECT_GE(attr->UseTarget(), 1);
    EXPECT_LE(attr->UseTarget(), 4);
    // An equality of two conditions: type 3 must not have trigger 11, and types 1, 2 and 4 must
    // have it.
    EXPECT_EQ(attr->Trigger() == 11, prop.Type() != 3) << "goods " << prop.Id() << ": only carried goods wait";
    CheckAbility("goods " + std::to_string(prop.Id()), attr->Trigger(), attr->Trigby(), attr->AffArgs(),
                 attr->AffTarget(), kinds);
  }
  EXPECT_GE(tables.TbProp().DataList().size(), 12u);
  // Goods share their id with their effect row, so with the lookups above this rules out effect
  // rows without goods.
  EXPECT_EQ(tables.TbPropAttr().DataList().size(), tables.TbProp().DataList().size());

  std::set<int> allKinds;
  for (int kind = 1; kind <= 13; ++kind) allKinds.insert(kind);
  // The set was filled by all pet levels and all goods together, so a kind used by just one of
  // them is enough.
  EXPECT_EQ(kinds, allKinds) << "the data uses every effect kind";
}

TEST(ShippedTables, CosmeticsOfferEveryHatAndSixBackgrounds) {
  const cfg::Tables& tables = Shipped();
  int backgrounds = 0;
  std::set<int> hatOffers;
  for (const cfg::shop::Shop& offer : tables.TbShop().DataList()) {
    EXPECT_GT(offer.Cost(), 0) << offer.ToString();
    // Offers of type 1 count as backgrounds; those of type 2 carry the id of a row in TbHat.
    if (offer.Type() == 1) ++backgrounds;
    if (offer.Type() == 2) {
      hatOffers.insert(offer.Id());
      const cfg::hat::Hat* hat = tables.TbHat().GetOrDefault(offer.Id());
      ASSERT_NE(hat, nullptr) << offer.ToString() << " offers no hat";
      EXPECT_EQ(hat->Name(), offer.Name());
    }
  }
  EXPECT_GE(backgrounds, 6);
  EXPECT_GE(tables.TbHat().DataList().size(), 8u);
  // Each offered id was found in TbHat, so equal sizes mean that no hat is left without an offer.
  EXPECT_EQ(hatOffers.size(), tables.TbHat().DataList().size());
  for (const cfg::hat::HatPet& place : tables.TbHatPet().DataList()) {
    // The opposite direction of the hat place check in the pet test: no place may belong to an
    // unknown pet.
    EXPECT_NE(tables.TbPet().GetOrDefault(place.Id()), nullptr) << place.ToString();
  }
}

}  // namespace
}  // namespace config
