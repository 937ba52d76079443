/*
 * Gives the recruit tests a repeatable starting point with a fixed random seed and known tables. A
 * test takes a state from Fresh, adds pets built by MakePet, passes requests made by Shop to
 * recruit_, and reads the reply's message ids through Ids.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "server/game/recruit.h"
#include "server/game/test_game_data.h"
#include "wire/Player.pb.h"

namespace pawarena::server::game {

// The recruit rules on the test tables, with guids "n1", "n2", ... for what they create.
class RecruitTest : public ::testing::Test {
 protected:
  RecruitTest() : rng_(5), recruit_(*data_, rng_, [this] { return "n" + std::to_string(++guids_); }) {}

  Pet MakePet(uint32_t kind, const std::string& guid) {
    const PetKind& k = data_->pets.at(kind);
    Pet p;
    p.guid = guid;
    p.kind = kind;
    p.name = k.name;
    p.atk = k.atk;
    p.health = k.health;
    return p;
  }
  // Round 1, 10 coins, shop: kinds 1..5 in slots 1..5 ("s1".."s5"), goods apple "g1", feast "g2".
  PlayerState Fresh() {
    PlayerState p;
    p.guid = "me";
    p.round = 1;
    p.coins = 10;
    const uint32_t kinds[] = {kPlain, kCheerer, kMerchant, kSpawner, kWall};
    for (uint32_t s = 1; s <= 5; ++s) p.shop[s] = Offer{MakePet(kinds[s - 1], "s" + std::to_string(s)), false};
    Pet apple, feast;
    apple.guid = "g1";
    apple.kind = kApple;
    feast.guid = "g2";
    feast.kind = kFeast;
    p.goods[1] = Offer{apple, false};
    p.goods[2] = Offer{feast, false};
    return p;
  }
  // For Buy and UseGoods, slot is the army slot and index the shop or goods slot; for Merge, slot
  // keeps its pet and index is the army slot emptied.
  static Shopping Shop(const std::string& guid, uint32_t slot, uint32_t index) {
    Shopping r;
    r.set_guid(guid);
    r.set_slot(slot);
    r.set_index(index);
    return r;
  }
  static std::vector<uint32_t> Ids(const Outbox& out) {
    std::vector<uint32_t> ids;
    for (const auto& m : out) ids.push_back(m.id);
    return ids;
  }

  // Members are initialised in declaration order, and recruit_ is built from data_ and rng_, so
  // both must stay above it.
  std::shared_ptr<const GameData> data_ = TestGameData();
  std::mt19937_64 rng_;
  uint64_t guids_ = 0;
  Recruit recruit_;
};

}  // namespace pawarena::server::game
