/*
 * Checks the registry through the real registrations: which identifiers have a body type, that
 * good bytes come back as that type, and what is returned and logged for bad ones. The fixture
 * registers the types before each test and listens to the log with a memory sink. The registry is
 * static and the fixture does not clear it, so a repeated InitProtoMsg meets entries that are
 * already there and leaves them as they are.
 */
#include "client/net/pb_reflector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/net/protocol.h"
#include "engine/core/log.h"
#include "engine/core/memory_log_sink.h"
#include "wire/Player.pb.h"

namespace net {
namespace {

class PBReflectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Protocol::InitProtoMsg();
    engine::Log::AddSink(sink_);
  }
  void TearDown() override { engine::Log::RemoveSink(sink_); }
  std::shared_ptr<engine::MemoryLogSink> sink_ = std::make_shared<engine::MemoryLogSink>();
};

TEST_F(PBReflectorTest, InitProtoMsgRegistersEachBodyTypeOnceFirstWins) {
  struct Case {
    std::uint32_t cmd;
    const char* type;  // nullptr: no body type
  };
  const std::vector<Case> cases = {
      {Protocol::S2C_ERROR_CODE, "ErrCode"},
      {Protocol::C2S_LOGIN, "Login"},
      {Protocol::S2C_PLAYER_INFO, "PlayerInfo"},
      {Protocol::S2C_SKINS, "Skins"},
      {Protocol::S2C_PLAYER_PETS, "PlayerPets"},
      {Protocol::S2C_PLAYER_PET, "PlayerPet"},
      {Protocol::S2C_SHOP_UPDATE, "ShopAll"},
      {Protocol::S2C_OPPONENT_PETS, "PlayerPets"},
      {Protocol::S2C_OPPONENT_PET, "PlayerPets"},
      {Protocol::S2C_PET_EXP, "_Pet"},
      {Protocol::S2C_PET_LEVELUP, "_Pet"},
      {Protocol::C2S_PET_LEVELUP, "Shopping"},
      {Protocol::C2S_CHESS_FORMATION, "PetsFormation"},
      {Protocol::C2S_CHESS_ENDTURN, "PetsFormation"},
      {Protocol::S2C_CHESS_STARTOFBATTLE, "BattleInfo"},
      {Protocol::S2C_CHESS_ENDOFBATTLE, "BattleCmds"},
      {Protocol::C2S_CHESS_BUY, "Shopping"},
      {Protocol::C2S_CHESS_SELL, "PlayerPet"},
      {Protocol::C2S_CHESS_FREEZE, "Shopping"},
      {Protocol::S2C_CHESS_FREEZE, "FreezeList"},
      {Protocol::S2C_CHESS_CMD, "RecordCmd"},
      {Protocol::C2S_CHESS_USEGOODS, "Shopping"},
      {Protocol::C2S_EXCHANGE, "Exchange"},
      {Protocol::C2S_CHANGE_BG, "SkinChange"},
      {Protocol::C2S_CHANGE_HAT, "SkinChange"},
      {Protocol::C2S_MATCH, "Match"},
      {Protocol::C2S_MATCH_CANCEL, "MatchCancel"},
      {Protocol::S2C_MATCH_UPDATE, "MatchUpdate"},
      {Protocol::S2C_ENTER_GAME, "GameInfo"},
      {Protocol::S2C_CHESS_STARTTURN, "StartTurn"},
      {Protocol::C2S_PING, nullptr},
      {Protocol::C2S_NEW_GAME, nullptr},
      {Protocol::S2C_ENTER_CHESS, nullptr},
      {Protocol::S2C_CHESS_END, nullptr},
      {Protocol::C2S_CHESS_ROLL, nullptr},
      {Protocol::C2S_CHESS_GIVEUP, nullptr},
      {Protocol::C2S_CHESS_PLAY_END, nullptr},
      {Protocol::C2S_CHESS_STARTTURN, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    // Reads as field 1 with the varint 1. The content does not matter: MakeInstance returns a
    // message of the registered type even when the bytes do not fit it, and null when there is no
    // type.
    const std::vector<std::uint8_t> anyBody = {0x08, 0x01};
    MessagePtr message = PBReflector::MakeInstance(c.cmd, anyBody);
    EXPECT_EQ(PBReflector::Contains(c.cmd), c.type != nullptr);
    if (c.type) {
      ASSERT_NE(message, nullptr);
      EXPECT_EQ(message->GetDescriptor()->full_name(), c.type);
    } else {
      EXPECT_EQ(message, nullptr);
    }
  }
  // InitProtoMsg makes 31 calls, one of them for S2C_SKINS again, which leaves 30 entries. An
  // identifier registered elsewhere in the same process would change this number.
  EXPECT_EQ(PBReflector::Count(), 30u);

  // Registering again never replaces a type.
  PBReflector::Regist<Login>(Protocol::S2C_SKINS);
  // Login was offered last, but the entry made by InitProtoMsg is kept.
  EXPECT_EQ(PBReflector::Find(Protocol::S2C_SKINS)->mName, "Skins");
}

TEST_F(PBReflectorTest, DecodesRegisteredTypeFromBytes) {
  PlayerPets pets;
  pets.set_guid("p1");
  (*pets.mutable_pets())[3].set_id(1201);
  (*pets.mutable_pets())[3].set_slot(3);
  const std::string bytes = pets.SerializeAsString();

  MessagePtr decoded = PBReflector::MakeInstance(Protocol::S2C_OPPONENT_PET,
                                                 reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  auto* typed = dynamic_cast<PlayerPets*>(decoded.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->guid(), "p1");
  EXPECT_EQ(typed->pets().at(3).id(), 1201u);
  EXPECT_FALSE(sink_->Contains("Failed to parse"));
}

TEST_F(PBReflectorTest, BrokenBodyIsLoggedAndReturnedAsFarAsDecoded) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> body;
    const char* logged;
  };
  // The first six bytes are the same in each body: tag, length and two letters for guid, then two
  // bytes for coin. The fault therefore lies in the field that starts at byte 6, the position
  // named by the first two texts. In the last body the tags and lengths are well-formed, so a walk
  // over the outer fields could not name the cause and libprotobuf's text has to.
  const std::vector<Case> cases = {
      // guid "ab", then coin=7, then a length-delimited field that runs past the end.
      {"cut short", {0x0a, 0x02, 'a', 'b', 0x18, 0x07, 0x12, 0x09, 'x'}, "field 2 at byte 6"},
      // guid "ab", then an invalid field number 0.
      {"tag zero", {0x0a, 0x02, 'a', 'b', 0x18, 0x07, 0x00, 0x01}, "invalid tag at byte 6"},
      // guid "ab", coin=7, then name holding invalid UTF-8: libprotobuf's own text is kept.
      {"bad utf-8", {0x0a, 0x02, 'a', 'b', 0x18, 0x07, 0x12, 0x01, 0xff}, "UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Leaves only this body's lines, so a match below cannot come from an earlier case.
    sink_->Clear();
    MessagePtr decoded = PBReflector::MakeInstance(Protocol::S2C_PLAYER_INFO, c.body);
    auto* info = dynamic_cast<PlayerInfo*>(decoded.get());
    ASSERT_NE(info, nullptr);
    // Fields read before the fault stay set, since the bytes are merged straight into the returned
    // message.
    EXPECT_EQ(info->guid(), "ab");
    EXPECT_EQ(info->coin(), 7u);
    bool found = false;
    for (const auto& line : sink_->Lines()) {
      // The type and the reason must stand in the same error line.
      if (line.level == engine::LogLevel::Error && line.text.find("Failed to parse PlayerInfo") != std::string::npos &&
          line.text.find(c.logged) != std::string::npos) {
        found = true;
      }
    }
    EXPECT_TRUE(found) << "no error line with " << c.logged;
  }
}

}  // namespace
}  // namespace net
