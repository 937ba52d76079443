/*
 * Pins both frame layouts byte by byte, the largest bodies, and the statuses for frames that must
 * be refused. Server frames are also decoded again and compared field by field, while client
 * frames are checked as bytes. The last test covers the check of a body against its identifier,
 * using serialized messages and damaged bytes.
 */
#include "wire/frame_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wire/Player.pb.h"
#include "wire/client_body.h"
#include "wire/protocol.h"

namespace wire {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(ServerFrameTest, HeaderLayout) {
  struct Case {
    uint16_t id;
    uint16_t code;
    std::string body;
    std::string expected;
  };
  // Unequal high and low bytes expose a swapped order: 4871 is 0x1307 and must appear as 07 13. In
  // the second case the total is 6 + 2 = 8.
  const std::vector<Case> cases = {
      {4871, 0, "", std::string("\x06\x00\x07\x13\x00\x00", 6)},
      {256, 16, "\x08\x01", std::string("\x08\x00\x00\x01\x10\x00\x08\x01", 8)},
      {4097, 0x0102, "", std::string("\x06\x00\x01\x10\x02\x01", 6)},
  };
  for (const auto& c : cases) {
    std::string out;
    ASSERT_EQ(EncodeServerFrame(c.id, c.code, c.body, out), FrameStatus::Ok);
    EXPECT_EQ(out, c.expected) << c.id;
    // A named copy, because the decoded body points into it and is read below.
    const Bytes frame = AsBytes(out);
    ServerFrame decoded;
    ASSERT_EQ(DecodeServerFrame(frame, decoded), FrameStatus::Ok) << c.id;
    EXPECT_EQ(decoded.id, c.id);
    EXPECT_EQ(decoded.code, c.code);
    EXPECT_EQ(std::string(decoded.body.begin(), decoded.body.end()), c.body);
  }
}

TEST(ServerFrameTest, LargestBodyFitsAndOneMoreIsRefused) {
  std::string out;
  // The total is then 65535, so both length bytes are 0xFF.
  ASSERT_EQ(EncodeServerFrame(1, 0, std::string(kMaxServerBody, 'x'), out), FrameStatus::Ok);
  EXPECT_EQ(static_cast<uint8_t>(out[0]), 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(out[1]), 0xFF);
  // Text already in the buffer shows that a refused body appends nothing.
  std::string refused = "kept";
  EXPECT_EQ(EncodeServerFrame(1, 0, std::string(kMaxServerBody + 1, 'x'), refused), FrameStatus::BodyTooLong);
  EXPECT_EQ(refused, "kept");
}

TEST(ServerFrameTest, DecodeRefusesWhatCannotBeAFrame) {
  struct Case {
    std::string name;
    Bytes frame;
    FrameStatus status;
  };
  // One byte more than a length field can express. The field itself holds the valid maximum
  // 0xFFFF, so the refusal has to come from the size of the buffer.
  Bytes oversized(kMaxFrameLength + 1, 0);
  oversized[0] = 0xFF;
  oversized[1] = 0xFF;
  const std::vector<Case> cases = {
      {"empty", {}, FrameStatus::ShortLength},
      {"shorter than the header", {0x05, 0x00, 0x01, 0x10, 0x00}, FrameStatus::ShortLength},
      {"length field below the header", {0x02, 0x00, 0x01, 0x10, 0x00, 0x00}, FrameStatus::ShortLength},
      {"length field longer than the frame", {0x07, 0x00, 0x01, 0x10, 0x00, 0x00}, FrameStatus::LengthMismatch},
      {"length field shorter than the frame", {0x06, 0x00, 0x01, 0x10, 0x00, 0x00, 0x2A}, FrameStatus::LengthMismatch},
      {"above the largest frame", oversized, FrameStatus::LongLength},
  };
  for (const auto& c : cases) {
    ServerFrame decoded;
    // A marker value that must survive the refused call.
    decoded.id = 77;
    EXPECT_EQ(DecodeServerFrame(c.frame, decoded), c.status) << c.name;
    EXPECT_EQ(decoded.id, 77) << c.name << ": a refused frame leaves the output alone";
  }
}

TEST(ClientFrameTest, HeaderLayoutAndLargestBody) {
  // The length is big-endian and does not count itself; the identifier is little-endian.
  std::string out;
  ASSERT_EQ(EncodeClientFrame(4871, std::string_view(), out), FrameStatus::Ok);
  EXPECT_EQ(out, std::string("\x00\x02\x07\x13", 4));
  Bytes bytes;
  // Byte arguments select the span and vector overload, while the call above uses the string one.
  // Three body bytes and two of identifier give the length 5.
  ASSERT_EQ(EncodeClientFrame(1, Bytes{0x0a, 0x01, 'a'}, bytes), FrameStatus::Ok);
  EXPECT_EQ(bytes, (Bytes{0x00, 0x05, 0x01, 0x00, 0x0a, 0x01, 'a'}));

  Bytes largest;
  // 65533 body bytes and the identifier's two fill the length field to 0xFFFF.
  ASSERT_EQ(EncodeClientFrame(1, Bytes(kMaxClientBody, 0), largest), FrameStatus::Ok);
  EXPECT_EQ(largest[0], 0xFF);
  EXPECT_EQ(largest[1], 0xFF);
  Bytes refused = {0x2A};
  EXPECT_EQ(EncodeClientFrame(1, Bytes(kMaxClientBody + 1, 0), refused), FrameStatus::BodyTooLong);
  EXPECT_EQ(refused, Bytes{0x2A});
}

TEST(ClientBodyTest, ABodyMustBeTheMessageOfItsIdentifier) {
  Login login;
  login.set_account("ana");
  Shopping shopping;
  shopping.set_slot(2);
  // Each byte has its continuation bit set, so the first field tag never ends and no message type
  // can parse it.
  const std::string broken("\xff\xff\xff", 3);
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte. The wire format
  // itself is well formed: tag, length 2, two bytes.
  const std::string bad_utf8 = std::string("\x0a\x02\xc3\x28", 4);  // Login.account, not UTF-8
  struct Case {
    uint32_t id;
    std::string body;
    FrameStatus status;
  };
  // An empty Login passes because absent fields take their defaults. The same broken bytes pass or
  // fail depending on the identifier alone.
  const std::vector<Case> cases = {
      {Protocol::C2S_LOGIN, login.SerializeAsString(), FrameStatus::Ok},
      {Protocol::C2S_LOGIN, "", FrameStatus::Ok},
      {Protocol::C2S_LOGIN, broken, FrameStatus::BadBody},
      {Protocol::C2S_LOGIN, bad_utf8, FrameStatus::BadBody},
      {Protocol::C2S_CHESS_BUY, shopping.SerializeAsString(), FrameStatus::Ok},
      {Protocol::C2S_CHESS_BUY, broken, FrameStatus::BadBody},
      {Protocol::C2S_CHESS_SELL, broken, FrameStatus::BadBody},
      {Protocol::C2S_CHESS_ENDTURN, broken, FrameStatus::BadBody},
      {Protocol::C2S_CHANGE_HAT, broken, FrameStatus::BadBody},
      {Protocol::C2S_MATCH, broken, FrameStatus::BadBody},
      // No body type: whatever comes is ignored.
      {Protocol::C2S_PING, broken, FrameStatus::Ok},
      {Protocol::C2S_CHESS_ROLL, broken, FrameStatus::Ok},
      {0x7777, broken, FrameStatus::Ok},
  };
  for (const auto& c : cases) {
    // The identifier is printed in hex when a case fails.
    EXPECT_EQ(CheckClientBody(static_cast<uint16_t>(c.id), c.body), c.status) << std::hex << c.id;
  }
}

}  // namespace
}  // namespace wire
