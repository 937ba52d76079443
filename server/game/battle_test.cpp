/*
 * Runs whole battles and judges them by the record that Run returns: winner, commands per turn and
 * end stats. Hand-built armies pin exact outcomes, while random armies from the shipped tables go
 * through two checkers: one tests the form of the commands, the other replays them by the client's
 * rules and compares the result with the server's stats. The checkers stop on fatal assertions,
 * which leave only the helper itself, so callers wrap them in ASSERT_NO_FATAL_FAILURE. The last
 * test covers the writer of the JSON arguments on its own.
 */
#include "server/game/battle.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <random>
#include <set>

#include "server/game/record_writer.h"
#include "server/game/test_game_data.h"
#include "wire/Player.pb.h"
#include "wire/frame_codec.h"

namespace pawarena::server::game {
namespace {

// A negative attack or health, the default, takes the kind's own value; 0 counts as given. An
// unknown kind makes `at` throw instead of yielding an empty pet.
Pet MakePet(const GameData& data, uint32_t kind, const std::string& guid, int32_t atk = -1, int32_t hp = -1) {
  const PetKind& k = data.pets.at(kind);
  Pet p;
  p.guid = guid;
  p.kind = kind;
  p.name = k.name;
  p.atk = atk >= 0 ? atk : k.atk;
  p.health = hp >= 0 ? hp : k.health;
  return p;
}

// The turns map iterates in ascending order, so the result is the whole battle in sequence, with
// the borders between turns lost.
std::vector<std::string> Names(const BattleRecord& r) {
  std::vector<std::string> out;
  for (const auto& [turn, cmds] : r.turns) {
    for (const auto& c : cmds) out.push_back(c.cmd);
  }
  return out;
}

TEST(BattleTest, HandBuiltArmiesHaveKnownOutcomes) {
  auto data = TestGameData();
  struct Case {
    std::string name;
    std::vector<Pet> first, second;
    BattleWinner winner;
    std::vector<std::string> commands;  // empty: not checked
  };
  // Both fronts strike at once, so damage is traded before anyone faints. In "the pet behind moves
  // up", a (1/1) takes b from 3 to 2 and faints; then c (5/5) hits b for 5, takes 2 back and
  // survives with 3.
  const std::vector<Case> cases = {
      {"the stronger front wins at once",
       {MakePet(*data, kPlain, "a", 3, 3)},
       {MakePet(*data, kPlain, "b", 2, 2)},
       BattleWinner::First,
       {"attack", "hurt", "hurt", "faint"}},
      {"equal pets trade and draw",
       {MakePet(*data, kPlain, "a")},
       {MakePet(*data, kPlain, "b")},
       BattleWinner::Draw,
       {"attack", "hurt", "hurt", "faint", "faint"}},
      {"an empty army loses", {}, {MakePet(*data, kPlain, "b")}, BattleWinner::Second, {}},
      {"the pet behind moves up",
       {MakePet(*data, kPlain, "a", 1, 1), MakePet(*data, kPlain, "c", 5, 5)},
       {MakePet(*data, kPlain, "b", 2, 3)},
       BattleWinner::First,
       {"attack", "hurt", "hurt", "faint", "move", "attack", "hurt", "hurt", "faint"}},
      {"a fainting spawner leaves a token in its place",
       {MakePet(*data, kSpawner, "s")},
       {MakePet(*data, kPlain, "b", 1, 3)},
       BattleWinner::First,
       {"attack", "hurt", "hurt", "faint", "skill", "summon", "attack", "hurt", "hurt", "faint"}},
      {"two walls stop at the turn limit",
       {MakePet(*data, kWall, "w1")},
       {MakePet(*data, kWall, "w2")},
       BattleWinner::Draw,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Army a, b;
    // Army slots count from 1 and the vectors from 0, hence the shift; slots without a pet stay
    // empty.
    for (size_t i = 0; i < c.first.size(); ++i) a[i + 1] = c.first[i];
    for (size_t i = 0; i < c.second.size(); ++i) b[i + 1] = c.second[i];
    BattleRecord r = Battle(*data, a, b, 1, "x").Run();
    EXPECT_EQ(r.winner, c.winner);
    if (!c.commands.empty()) {
      EXPECT_EQ(Names(r), c.commands);
    }
    // Neither wall can bring the other down, so this is the case that proves the cap: there must
    // be an entry for every turn up to the limit.
    if (c.name == "two walls stop at the turn limit") {
      EXPECT_EQ(r.turns.size(), kMaxBattleTurns);
    }
  }
}

// The number in a shield command counts the charge being spent, so two charges show 2 and then 1.
// Pet a has 1 health and would faint at the first hit of 5 without them. Meanwhile b loses 1 a
// turn from 5, so it outlives the third turn and wins.
TEST(BattleTest, ShieldsTakeWholeHitsAndTheLastUseSaysSo) {
  auto data = TestGameData();
  Army a, b;
  a[1] = MakePet(*data, kPlain, "a", 1, 1);
  a[1]->shield_times = 2;
  b[1] = MakePet(*data, kPlain, "b", 5, 5);
  BattleRecord r = Battle(*data, a, b, 1, "x").Run();
  std::vector<int> times;
  for (const auto& [turn, cmds] : r.turns) {
    for (const auto& c : cmds) {
      if (c.cmd == "shield") times.push_back(nlohmann::json::parse(c.args).at("times").get<int>());
    }
  }
  EXPECT_EQ(times, (std::vector<int>{2, 1}));
  EXPECT_EQ(r.winner, BattleWinner::Second);
  EXPECT_EQ(r.turns.size(), 3u) << "two hits absorbed, the third lands";
}

// Every command of a record in the form the client parses.
void CheckRecord(const BattleRecord& r, const Army& a, const Army& b, std::set<std::string>& seen) {
  // A closed list: a new kind of command fails here until it is added, and the count of 8 in the
  // random test has to grow with it.
  static const std::set<std::string> names = {"move", "attack", "hurt", "faint", "reborn", "summon", "shield", "skill"};
  // Only the top level of the arguments is held to this list; the fields inside "pet" are not.
  static const std::set<std::string> keys = {"from",  "to",  "preindex", "curindex", "num", "shieldnum",
                                             "times", "pet", "slot",     "targets",  "effs"};
  ASSERT_LE(r.turns.size(), kMaxBattleTurns);
  // Turns must run 1, 2, 3 without a gap, so a turn in which nothing was written would still need
  // its entry.
  uint32_t expected_turn = 1;
  // Guids that have fainted and not come back. `known` below starts with both armies and grows
  // with each summon, so a command can't name a pet before the record has introduced it.
  std::set<std::string> down;
  std::set<std::string> known;
  for (const auto* army : {&a, &b}) {
    for (const auto& p : *army) {
      if (p) known.insert(p->guid);
    }
  }
  BattleCmds wire;
  for (const auto& [turn, cmds] : r.turns) {
    ASSERT_EQ(turn, expected_turn++);
    for (const auto& c : cmds) {
      ASSERT_TRUE(names.count(c.cmd)) << c.cmd;
      seen.insert(c.cmd);
      ASSERT_EQ(c.args.find("[]"), std::string::npos) << "empty lists go out as {}: " << c.args;
      std::string text = c.args;
      // An empty list is written as {}, which the JSON library would read as an object, so it is
      // turned back into an array first. The replacement holds no {} itself, so searching again
      // from the same position moves on.
      for (size_t pos = 0; (pos = text.find("{}", pos)) != std::string::npos;) text.replace(pos, 2, "[]");
      const auto j = nlohmann::json::parse(text);
      for (const auto& [key, value] : j.items()) ASSERT_TRUE(keys.count(key)) << key << " in " << c.args;
      for (const char* slot_key : {"preindex", "curindex", "slot"}) {
        if (j.contains(slot_key)) {
          ASSERT_GE(j[slot_key].get<int>(), 1) << c.args;
          ASSERT_LE(j[slot_key].get<int>(), 5) << c.args;
        }
      }
      if (j.contains("pet")) {
        const auto& pet = j["pet"];
        ASSERT_GE(pet["tmphealth"].get<int>(), 0);
        ASSERT_GE(pet["health"].get<int>(), 0);
        ASSERT_GE(pet["slot"].get<int>(), 1);
        ASSERT_LE(pet["slot"].get<int>(), 5);
        ASSERT_TRUE(pet["camp"] == 1 || pet["camp"] == 2);
      }
      if (c.cmd == "hurt") {
        // Damage is written as a negative change, and a hurt of 0 is rejected too.
        ASSERT_LT(j["num"].get<int>(), 0);
      }
      // This has to come before the from/to check below, which may meet the new pet's guid in the
      // same command.
      if (c.cmd == "summon") known.insert(j["pet"]["guid"].get<std::string>());
      if (c.cmd == "faint") {
        const auto guid = j["to"].get<std::string>();
        ASSERT_TRUE(known.count(guid)) << guid;
        // `insert` reports false when the guid is already down. Only a reborn command takes it out
        // again, so faint, reborn, faint passes and faint, faint fails.
        ASSERT_TRUE(down.insert(guid).second) << guid << " fainted twice without coming back";
      }
      if (c.cmd == "reborn") {
        ASSERT_EQ(down.erase(j["pet"]["guid"].get<std::string>()), 1u) << "reborn without a faint";
      }
      for (const char* who : {"from", "to"}) {
        if (j.contains(who)) {
          ASSERT_TRUE(known.count(j[who].get<std::string>())) << c.args;
        }
      }
      // The record is also built as the protobuf message, because the size limit applies to the
      // encoded bytes and not to the JSON text alone.
      auto* rc = (*wire.mutable_cmds())[turn].add_cmds();
      rc->set_cmd(c.cmd);
      rc->set_args(c.args);
    }
  }
  ASSERT_LE(wire.ByteSizeLong(), wire::kMaxServerBody) << "a record must fit one frame";
}

// The stats a replay shows at the end, by the client's rules: hurts floor at 0; Attack,
// Health and their temporary kinds stay within 0..50; skill 9005 adds the source's shown
// attack times m; summons and rebirths show the pet they carry; the skipped skills show
// nothing.
struct Shown {
  int atk = 0, health = 0;
  bool on_field = true;
};
std::map<std::string, Shown> ReplayShows(const BattleRecord& r, const Army& a, const Army& b) {
  std::map<std::string, Shown> shown;
  for (const auto* army : {&a, &b}) {
    for (const auto& p : *army) {
      // Starting values are capped at 50 like later changes, and a pet that begins without health
      // counts as off the field.
      if (p) shown[p->guid] = {std::min(50, p->shown_atk()), std::min(50, p->shown_health()), p->shown_health() > 0};
    }
  }
  // Order matters because each step is clamped: from 49, +3 then -2 gives 48, but -2 then +3 gives
  // 50.
  for (const auto& [turn, cmds] : r.turns) {
    for (const auto& c : cmds) {
      std::string text = c.args;
      for (size_t pos = 0; (pos = text.find("{}", pos)) != std::string::npos;) text.replace(pos, 2, "[]");
      const auto j = nlohmann::json::parse(text);
      if (c.cmd == "hurt") {
        auto& s = shown[j["to"]];
        // The floor applies at once, not at the end: 3 health hurt by 5 shows 0, and a later +2
        // shows 2.
        s.health = std::max(0, s.health + j["num"].get<int>());
      } else if (c.cmd == "faint") {
        shown[j["to"]].on_field = false;
      } else if (c.cmd == "summon" || c.cmd == "reborn") {
        const auto& pet = j["pet"];
        // The carried pet replaces the whole entry, so a reborn pet is back on the field with
        // fresh values and nothing left from before its faint.
        shown[pet["guid"]] = {pet["tmpatk"].get<int>(), pet["tmphealth"].get<int>(), true};
      } else if (c.cmd == "skill") {
        const auto effs = j.value("effs", nlohmann::json::array());
        // One ignored entry drops the whole command, including attack or health entries beside it.
        bool skipped = false;
        for (const auto& e : effs) {
          static const std::set<int> ignored = {9001, 9002, 9003, 10003, 10006};
          if (e.size() >= 2 && e[0] == 12 && ignored.count(e[1].get<int>())) skipped = true;
        }
        if (skipped) continue;
        const std::string from = j.value("from", "");
        for (const auto& e : effs) {
          for (const auto& t : j.value("targets", nlohmann::json::array())) {
            // Entries too short to hold a value are passed over. The lookup with `count` also
            // keeps `shown[t]` from creating a pet that the record never introduced.
            if (e.size() < 2 || !shown.count(t)) continue;
            auto& s = shown[t];
            const int kind = e[0], value = e[1];
            if (kind == 4 || kind == 10) s.atk = std::clamp(s.atk + value, 0, 50);
            if (kind == 5 || kind == 11) s.health = std::clamp(s.health + value, 0, 50);
            if (kind == 12 && value == 9005 && e.size() >= 3 && shown.count(from)) {
              // With a source showing 4, m = 2 and a target at 3, the target shows 3 + 4 * 2 = 11.
              // The source's attack is read anew for each target, so a source that is its own
              // target raises the amount for those after it.
              s.atk = std::min(50, s.atk + shown[from].atk * e[2].get<int>());
            }
          }
        }
      }
    }
  }
  return shown;
}

// Every pet on the field at the end shows what the server computed.
void CheckEndShown(const BattleRecord& r, const Army& a, const Army& b) {
  const auto shown = ReplayShows(r, a, b);
  for (const EndPet& p : r.end) {
    SCOPED_TRACE(p.guid);
    ASSERT_TRUE(shown.count(p.guid));
    const Shown& s = shown.at(p.guid);
    ASSERT_EQ(s.on_field, p.on_field);
    // A fainted pet only has to be off the field in both views; its last attack and health may
    // differ.
    if (!p.on_field) continue;
    ASSERT_EQ(s.atk, p.atk);
    ASSERT_EQ(s.health, p.health);
  }
}

TEST(BattleTest, EffectsTheReplayCannotShowAreWrittenAsAttackAndHealthChanges) {
  // Works on a copy, so the added kind doesn't touch the data that TestGameData returned.
  auto data = std::make_shared<GameData>(*TestGameData());
  // Start of battle: the front enemy's attack falls by 3 (to at least 1); itself +2/+3 by a buff.
  PetKind weakener = data->pets.at(kPlain);
  weakener.id = 30;
  for (auto& [level, l] : weakener.levels) l.ability = Ability{6, 0, {{12, 10005, 3}, {9, 2, 3}}, {8, 1}};
  data->pets[weakener.id] = weakener;
  Army a, b;
  a[1] = MakePet(*data, weakener.id, "w", 1, 9);
  b[1] = MakePet(*data, kPlain, "p", 2, 9);
  BattleRecord r = Battle(*data, a, b, 1, "x").Run();
  std::vector<std::string> skills;
  for (const auto& c : r.turns.at(1)) {
    if (c.cmd == "skill") skills.push_back(c.args);
  }
  // Each effect is first written as it is, which the replay shows as no change, and then followed
  // by the Attack and Health entries that carry the real difference.
  EXPECT_EQ(skills, (std::vector<std::string>{
                        R"({"from":"w","targets":["p"],"effs":[[12,10005,3]]})",
                        R"({"from":"w","targets":["p"],"effs":[[4,-1]]})",  // 2 falls to 1, not below
                        R"({"from":"w","targets":["w"],"effs":[[9,2,3]]})",
                        R"({"from":"w","targets":["w"],"effs":[[4,2],[5,3]]})",
                    }));
  ASSERT_NO_FATAL_FAILURE(CheckEndShown(r, a, b));
}

TEST(BattleTest, RandomBattlesWithTheShippedDataKeepTheRecordSound) {
  auto data = GameData::Load(PAWARENA_TEST_TABLES_DIR, ".bytes");
  std::vector<uint32_t> kinds, goods;
  for (const auto& [id, k] : data->pets) kinds.push_back(id);
  for (const auto& [id, g] : data->goods) {
    if (g.type == 3) goods.push_back(id);
  }
  // The fixed seed makes the battle number in a failure message enough to find it again. Armies
  // and battle seeds draw from this one generator, so an added or removed draw changes every
  // battle after it.
  std::mt19937_64 random(2024);
  std::set<std::string> seen;
  for (int n = 0; n < 10'000; ++n) {
    Army sides[2];
    for (int s = 0; s < 2; ++s) {
      for (uint32_t slot = 1; slot <= kArmySlots; ++slot) {
        if (random() % 6 == 0) continue;  // gaps and empty armies happen
        Pet p = MakePet(*data, kinds[random() % kinds.size()], "p" + std::to_string(s) + "_" + std::to_string(slot));
        p.level = 1 + random() % 3;
        // Adds 0 to 11 but stays within 50, the ceiling the replay uses.
        p.atk = std::min<int32_t>(50, p.atk + static_cast<int32_t>(random() % 12));
        p.health = std::min<int32_t>(50, p.health + static_cast<int32_t>(random() % 12));
        if (!goods.empty() && random() % 4 == 0) p.skill = goods[random() % goods.size()];
        if (random() % 8 == 0) p.shield_times = 1;
        sides[s][slot] = p;
      }
    }
    BattleRecord r = Battle(*data, sides[0], sides[1], random(), "z").Run();
    ASSERT_NO_FATAL_FAILURE(CheckRecord(r, sides[0], sides[1], seen)) << "battle " << n;
    ASSERT_NO_FATAL_FAILURE(CheckEndShown(r, sides[0], sides[1])) << "battle " << n;
  }
  // Guards the coverage of the random armies: if one of the eight commands never occurred, its
  // checks above would pass without having run.
  EXPECT_EQ(seen.size(), 8u) << "every kind of command turns up somewhere";
}

TEST(BattleTest, TheSameSeedGivesTheSameRecord) {
  auto data = GameData::Load(PAWARENA_TEST_TABLES_DIR, ".bytes");
  Army a, b;
  uint32_t slot = 1;
  for (const auto& [id, k] : data->pets) {
    if (slot > 5) break;
    a[slot] = MakePet(*data, id, "a" + std::to_string(slot));
    b[slot] = MakePet(*data, id, "b" + std::to_string(slot));
    ++slot;
  }
  // Every call builds a new Battle, so equal text means the seed and armies alone decide turns,
  // commands, arguments and winner. End stats are not part of the text.
  auto record = [&](uint64_t seed) {
    BattleRecord r = Battle(*data, a, b, seed, "s").Run();
    std::string text;
    for (const auto& [turn, cmds] : r.turns) {
      for (const auto& c : cmds) text += std::to_string(turn) + c.cmd + c.args + "\n";
    }
    return text + std::to_string(static_cast<int>(r.winner));
  };
  EXPECT_EQ(record(7), record(7));
  EXPECT_FALSE(record(7).empty());
}

}  // namespace
}  // namespace pawarena::server::game

namespace pawarena::server::game {
namespace {

TEST(RecordWriterTest, ArgumentsParseBackWithTheirValues) {
  Pet pet;
  // The quote here and the backslash, line break and multi-byte characters in the name must come
  // back unchanged, which tests the writer's escaping.
  pet.guid = "g\"1";
  pet.name = "小\\龙\n虾";
  pet.kind = 1091;
  pet.atk = 3;
  pet.health = 0;
  pet.tmp_health = -2;
  struct Case {
    CmdArgs args;
    std::string expected;  // the JSON text, with {} for empty lists
  };
  CmdArgs skill;
  skill.from = "a";
  skill.targets = std::vector<std::string>{};
  // The inner empty list checks that {} is used at every depth, not just for a whole field. In the
  // `move` case, fields left unset must be absent from the text.
  skill.effs = std::vector<std::vector<int32_t>>{{12, 9002}, {}};
  CmdArgs move;
  move.from = "b";
  move.preindex = 3;
  move.curindex = 1;
  const std::vector<Case> cases = {
      {skill, R"({"from":"a","targets":{},"effs":[[12,9002],{}]})"},
      {move, R"({"from":"b","preindex":3,"curindex":1})"},
  };
  for (const auto& c : cases) EXPECT_EQ(WriteArgs(c.args), c.expected);

  CmdArgs summon;
  summon.from = "x";
  // Only the address is stored, so `pet` has to live until WriteArgs has run.
  summon.pet = &pet;
  summon.pet_slot = 2;
  summon.pet_camp = 1;
  const auto j = nlohmann::json::parse(WriteArgs(summon));
  EXPECT_EQ(j["pet"]["guid"], "g\"1");
  EXPECT_EQ(j["pet"]["name"], "小\\龙\n虾");
  EXPECT_EQ(j["pet"]["tmphealth"], 0) << "never a negative health";
  EXPECT_EQ(j["pet"]["slot"], 2);
  EXPECT_EQ(j["pet"]["shield"]["times"], 0);
}

}  // namespace
}  // namespace pawarena::server::game
