// Our encoder and decoder against protoc's, and the frame layouts byte for byte.

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/net/network_bridge.h"
#include "client/net/zo_network.h"
#include "client/net/zo_transfer.h"
#include "wire/Player.pb.h"

namespace net {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Gives each test a temporary folder for what goes into and comes out of protoc. The process id in
// its name keeps test processes that run side by side from overwriting each other's files.
class ProtocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pawarena-conformance-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs protoc with `mode` (--encode=T or --decode=T) on `input`; returns its standard output.
  std::string Protoc(const std::string& mode, const std::string& input) {
    // std::system hands back only an exit status, so the data travels through files.
    const fs::path in = dir_ / "in", out = dir_ / "out";
    // The unnamed stream is closed at the end of this statement, which flushes the input before
    // protoc opens it. Binary mode matters because the input may be encoded bytes.
    std::ofstream(in, std::ios::binary) << input;
    // The paths are quoted for the shell but mode is not, so it must hold no spaces or shell
    // characters. The schema's name is relative to --proto_path.
    const std::string command = std::string("'") + PAWARENA_PROTOC + "' " + mode + " --proto_path='" +
                                PAWARENA_PROTO_ROOT + "' wire/Player.proto < '" + in.string() + "' > '" + out.string() +
                                "'";
    // An EXPECT does not stop the helper: after a failure the caller still gets whatever the
    // output file holds, and its own comparison is likely to fail as well.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream result(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(result), {});
  }

  fs::path dir_;
};

// A message type by its full schema name, and its content in protobuf's text format.
struct Case {
  const char* type;
  const char* text;
};

// Every message of the schema; maps hold one entry each, since protobuf leaves the order of
// map entries on the wire to each implementation.
const std::vector<Case> kCases = {
    {"ErrCode", "code: 3 netid: 1"},
    {"Login", R"(account: "tapuser" channel: "tap")"},
    {"Login", R"(account: "a" token: "t" timestamp: 1734567890123 register: true channel: "tap")"},
    {"Skins", "backgrounds: 1 backgrounds: 4 hats: 3 curbg: 4 curhat: 3 points: 100"},
    {"Exchange", R"(id: 2 type: "hat")"},
    {"SkinChange", "id: 5"},
    {"PlayerInfo", R"(guid: "g-1" name: "小猫" coin: 10 health: 4294967295 wins: 2 round: 3)"},
    {"Shield", "num: 2 times: 1"},
    {"_Pet",
     R"(guid: "p1" id: 1201 name: "狗" atk: 3 health: 4 level: 2 experience: 1 skill: 2001 tmpatk: 5 tmphealth: 6
        slot: 5 camp: 2 shield { num: 1 times: 1 })"},
    {"_Pet", "shield {}"},
    {"Goods", R"(guid: "g" id: 2001 name: "苹果")"},
    {"PlayerPets", R"(guid: "me" pets { key: 1 value { id: 1201 slot: 1 } })"},
    {"PlayerPet", R"(guid: "me" pet { guid: "p2" slot: 3 })"},
    {"Shopping", R"(guid: "s1" slot: 2 index: 1 formation { key: "p1" value: 1 })"},
    {"ShopPets", "pets { key: 5 value { id: 1205 } }"},
    {"ShopGoods", "goods { key: 1 value { id: 2002 } }"},
    {"ShopAll", "pets { key: 1 value { id: 1201 atk: 1 } } goods { key: 2 value { id: 2001 } }"},
    {"PetsFormation", R"(pets { key: "p1" value: 5 })"},
    {"RecordCmd", R"(cmd: "attack" args: "{\"index\":1,\"target\":[2]}")"},
    {"RecordCmdList", R"(cmds { cmd: "move" } cmds { cmd: "hurt" args: "{}" })"},
    {"BattleCmds", R"(cmds { key: 1 value { cmds { cmd: "faint" args: "{\"index\":3}" } } } wintype: 1 health: 7)"},
    {"BattlePlayer", R"(info { name: "x" } pets { key: 2 value { id: 1202 camp: 1 } } camp: 1)"},
    {"BattleInfo", "player { camp: 1 } enemy { camp: 2 info { round: 4 } }"},
    {"FreezeList", R"(list { key: "offer-1" value: 0 })"},
    {"Match", "type: 1"},
    {"MatchCancel", ""},
    {"MatchUpdate", "count: 3 start_time: 18446744073709551615 max: 8 end_time: 1734567890 status: 2"},
    {"GameInfo", "state: 1"},
    {"StartTurn", "remain_time: 60000 round: 1"},
};

// Finds the generated class by name at run time, so one table can cover every type. Returns null
// for an unknown name or for text that does not fit the type, which callers must check; a typing
// error in a table then fails the test instead of crashing it.
std::unique_ptr<google::protobuf::Message> Parse(const Case& c) {
  const auto* type = google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(c.type);
  if (!type) return nullptr;
  std::unique_ptr<google::protobuf::Message> message(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
  if (!google::protobuf::TextFormat::ParseFromString(c.text, message.get())) return nullptr;
  return message;
}

// Checks both directions for each case: our bytes must equal what protoc encodes from the same
// text, and protoc must be able to decode our bytes.
TEST_F(ProtocTest, OurBytesEqualProtocEncodeAndDecodeBackToTheSameText) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.type) + " { " + c.text + " }");
    auto message = Parse(c);
    ASSERT_NE(message, nullptr);
    const Bytes ours = NetworkBridge::Encode(*message);
    const std::string theirs = Protoc(std::string("--encode=") + c.type, c.text);
    EXPECT_EQ(std::string(ours.begin(), ours.end()), theirs);

    // Compared with the library's own print of the message, not with c.text, because the layout
    // differs: "code: 3 netid: 1" is printed as two lines.
    std::string ourText;
    google::protobuf::TextFormat::PrintToString(*message, &ourText);
    EXPECT_EQ(Protoc(std::string("--decode=") + c.type, std::string(ours.begin(), ours.end())), ourText);
  }
}

TEST_F(ProtocTest, MapsWithManyEntriesDecodeToTheSameMessage) {
  // Entry order may differ between implementations; the decoded messages may not.
  ShopAll shop;
  // Slots 1 to 5 get the ids 1201 to 1205, so an entry whose key and value were mixed up would
  // show below.
  for (std::uint32_t slot = 1; slot <= 5; ++slot) (*shop.mutable_pets())[slot].set_id(1200 + slot);
  (*shop.mutable_goods())[1].set_id(2001);
  (*shop.mutable_goods())[2].set_id(2002);
  std::string text;
  google::protobuf::TextFormat::PrintToString(shop, &text);
  const std::string theirs = Protoc("--encode=ShopAll", text);
  const Bytes ours = NetworkBridge::Encode(shop);
  // Reordering map entries moves bytes but adds none, so the sizes must agree even where the bytes
  // do not.
  EXPECT_EQ(ours.size(), theirs.size());

  // First direction: the library reads protoc's bytes.
  ShopAll fromProtoc;
  ASSERT_TRUE(fromProtoc.ParseFromString(theirs));
  EXPECT_EQ(fromProtoc.pets_size(), 5);
  for (std::uint32_t slot = 1; slot <= 5; ++slot) EXPECT_EQ(fromProtoc.pets().at(slot).id(), 1200 + slot);
  EXPECT_EQ(fromProtoc.goods().at(2).id(), 2002u);

  // Second direction: protoc reads our bytes, and its text is parsed back into a message.
  ShopAll readBack;
  const std::string decoded = Protoc("--decode=ShopAll", std::string(ours.begin(), ours.end()));
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(decoded, &readBack));
  // Only the size is compared, since this serialization may order the entries differently from
  // ours.
  EXPECT_EQ(readBack.SerializeAsString().size(), ours.size());
  EXPECT_EQ(readBack.pets().at(3).id(), 1203u);
  EXPECT_EQ(readBack.goods().at(1).id(), 2001u);
}

// Bytes written by hand from the wire format's rules (tag = field number << 3 | wire type;
// 0 varint, 2 length-delimited; repeated scalars packed; a map entry is a message with the key
// as field 1 and the value as field 2), so the library is checked against the format itself.
struct GoldenCase {
  const char* type;
  const char* text;
  Bytes bytes;
};

// Varints carry seven bits a byte, lowest first, with the top bit set on all but the last. So 300
// = 2 * 128 + 44 becomes 0xAC (44 + 128), 0x02, and 60000 becomes 0xE0, 0xD4, 0x03. In the
// ShopGoods case the map entry is 7 bytes long: key 08 02, then value 12 03 with its three bytes
// 10 D1 0F, which hold id 2001.
const std::vector<GoldenCase> kGolden = {
    {"ErrCode", "code: 3 netid: 1", {0x08, 0x03, 0x10, 0x01}},
    {"Login",
     R"(account: "tap" timestamp: 300 register: true channel: "t")",
     {0x0A, 0x03, 't', 'a', 'p', 0x18, 0xAC, 0x02, 0x20, 0x01, 0x2A, 0x01, 't'}},
    {"Skins",
     "backgrounds: 1 backgrounds: 4 hats: 3 curbg: 4 points: 100",
     {0x0A, 0x02, 0x01, 0x04, 0x12, 0x01, 0x03, 0x18, 0x04, 0x28, 0x64}},
    // Field 4 at the largest uint32: five varint bytes. "小猫" is six UTF-8 bytes.
    {"PlayerInfo",
     R"(name: "小猫" health: 4294967295)",
     {0x12, 0x06, 0xE5, 0xB0, 0x8F, 0xE7, 0x8C, 0xAB, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    // Field 13 as an empty message still appears: tag 0x6A, length 0.
    {"_Pet", "slot: 5 shield {}", {0x58, 0x05, 0x6A, 0x00}},
    {"PetsFormation", R"(pets { key: "p1" value: 5 })", {0x0A, 0x06, 0x0A, 0x02, 'p', '1', 0x10, 0x05}},
    {"ShopGoods", "goods { key: 2 value { id: 2001 } }", {0x0A, 0x07, 0x08, 0x02, 0x12, 0x03, 0x10, 0xD1, 0x0F}},
    {"StartTurn", "remain_time: 60000 round: 1", {0x08, 0xE0, 0xD4, 0x03, 0x10, 0x01}},
    {"MatchCancel", "", {}},
};

// Needs no protoc, so it uses no fixture.
TEST(GoldenBytesTest, EncodingMatchesTheWireRulesAndDecodesBack) {
  for (const auto& c : kGolden) {
    SCOPED_TRACE(std::string(c.type) + " { " + c.text + " }");
    auto message = Parse({c.type, c.text});
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(NetworkBridge::Encode(*message), c.bytes);

    // Decodes the handwritten bytes, not our own output, so that a mistake made alike in encoding
    // and decoding cannot cancel itself out. New() gives an empty message of the same type.
    std::unique_ptr<google::protobuf::Message> decoded(message->New());
    ASSERT_TRUE(decoded->ParseFromArray(c.bytes.data(), static_cast<int>(c.bytes.size())));
    // Messages have no operator==, so their printed forms are compared, which covers every field
    // that is set.
    EXPECT_EQ(decoded->DebugString(), message->DebugString());
  }
}

// The two directions are laid out differently. A client frame opens with a big-endian length that
// does not count itself, then a little-endian id: 4871 is 0x1307, so an empty body gives 00 02 07
// 13. A server frame opens with a little-endian length of the whole frame, then the id and a
// two-byte code, so its shortest form is 6 bytes.
TEST(FrameConformanceTest, TheDocumentedFramesByteForByte) {
  EXPECT_EQ(ZoNetwork::ProcessSendMsg(4871, Bytes()), (Bytes{0x00, 0x02, 0x07, 0x13}));  // C2S_CHESS_ROLL
  EXPECT_EQ(ZoNetwork::ProcessSendMsg(4097, Bytes()), (Bytes{0x00, 0x02, 0x01, 0x10}));  // heartbeat
  // A message without fields encodes to no bytes, so this frame also carries only an id.
  EXPECT_EQ(ZoNetwork::ProcessSendMsg(4625, NetworkBridge::Encode(MatchCancel())), (Bytes{0x00, 0x02, 0x11, 0x12}));

  // The roll's answer, code 0, no body, cut into single bytes.
  const Bytes answer = {0x06, 0x00, 0x07, 0x13, 0x00, 0x00};
  std::vector<ReceivedFrame> frames;
  // The callback stores into frames by reference, so frames must be declared before transfer.
  ZoTransfer transfer([&](Bytes&& frame) { frames.push_back(*ZoNetwork::ProcessReceivedMessage(frame)); });
  // Each call passes the same buffer with the range from i up to but not including i + 1. The cuts
  // fall inside the length, the id and the code, so transfer has to keep partial fields between
  // calls.
  for (std::size_t i = 0; i < answer.size(); ++i) {
    transfer.ProcessBytes(answer.data(), static_cast<int>(i), static_cast<int>(i + 1));
  }
  // Six calls must yield exactly one frame: none lost, and none handed out for a partial piece.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].id, 4871u);
  EXPECT_EQ(frames[0].code, 0);
  EXPECT_TRUE(frames[0].body.empty());
}

}  // namespace
}  // namespace net
