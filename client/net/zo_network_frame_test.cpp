/*
 * Pins the byte layout of both frame directions by calling the static functions directly, so no
 * server, socket or Loom is involved. Encoding is compared as whole byte vectors and once through
 * the log line it leaves behind. Parsing is run over a table and has three outcomes to tell apart:
 * a parsed frame, an empty optional for a wrong length, and a FrameError for a frame below its
 * header.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "client/net/frame_error.h"
#include "client/net/protocol.h"
#include "client/net/zo_network.h"
#include "engine/core/log.h"
#include "engine/core/memory_log_sink.h"

namespace net {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ZoNetworkFrameTest, OutgoingFramesHaveABigEndianLengthAndLittleEndianIdentifier) {
  struct Case {
    std::uint32_t id;
    Bytes body;
    Bytes frame;
  };
  const std::vector<Case> cases = {
      {Protocol::C2S_CHESS_ROLL, {}, {0x00, 0x02, 0x07, 0x13}},
      {Protocol::C2S_PING, {}, {0x00, 0x02, 0x01, 0x10}},
      {Protocol::C2S_LOGIN, {0x0a, 0x01, 'a'}, {0x00, 0x05, 0x01, 0x00, 0x0a, 0x01, 'a'}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZoNetwork::ProcessSendMsg(c.id, c.body), c.frame);
  }
  // A null body counts as empty whatever size comes with it: the length stays 2, the identifier
  // alone.
  EXPECT_EQ(ZoNetwork::ProcessSendMsg(Protocol::C2S_PING, nullptr, 5), (Bytes{0x00, 0x02, 0x01, 0x10}));

  // The length field counts the 2 identifier bytes too: 65533 + 2 = 65535, which is ff ff. Its own
  // 2 bytes bring the frame to 65537.
  const Bytes largest(65533, 0x5a);
  const Bytes frame = ZoNetwork::ProcessSendMsg(Protocol::C2S_CHESS_BUY, largest);
  ASSERT_EQ(frame.size(), 65537u);
  EXPECT_EQ(frame[0], 0xff);
  EXPECT_EQ(frame[1], 0xff);
  EXPECT_EQ(frame[2], 0x05);
  EXPECT_EQ(frame[3], 0x13);
  EXPECT_EQ(Bytes(frame.begin() + 4, frame.end()), largest);

  EXPECT_THROW(ZoNetwork::ProcessSendMsg(Protocol::C2S_CHESS_BUY, Bytes(65534)), std::overflow_error);
}

TEST(ZoNetworkFrameTest, EverySentFrameIsWrittenToTheNetConsole) {
  auto sink = std::make_shared<engine::MemoryLogSink>();
  engine::Log::AddSink(sink);
  ZoNetwork::ProcessSendMsg(Protocol::C2S_CHESS_BUY, Bytes(10));
  engine::Log::RemoveSink(sink);

  const auto lines = sink->Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].category, "NET");
  // The identifier is logged as eight hexadecimal digits, and the length is that of the whole
  // frame: 4 bytes of head plus 10 of body.
  const std::string prefix = ">>>>>> 发送网络消息:id= 00001305, length= 14, time= ";
  ASSERT_EQ(lines[0].text.substr(0, prefix.size()), prefix);
  const std::string clock = lines[0].text.substr(prefix.size());
  ASSERT_EQ(clock.size(), 8u) << clock;
  EXPECT_EQ(clock[2], ':');
  EXPECT_EQ(clock[5], ':');
}

TEST(ZoNetworkFrameTest, IncomingFramesAreParsedOrDropped) {
  struct Case {
    const char* name;
    Bytes frame;
    bool kept;
    std::uint32_t id;
    int code;
    Bytes body;
  };
  // Identifier bytes 07 13 read as 0x1307 = 4871. Code bytes ff ff must give 65535, not -1, so the
  // code is read unsigned.
  const std::vector<Case> cases = {
      {"roll answer", {0x06, 0x00, 0x07, 0x13, 0x00, 0x00}, true, 4871, 0, {}},
      {"body and code", {0x08, 0x00, 0x01, 0x11, 0x05, 0x00, 0x18, 0x07}, true, 4353, 5, {0x18, 0x07}},
      {"largest code", {0x06, 0x00, 0x01, 0x10, 0xff, 0xff}, true, 4097, 65535, {}},
      {"length says more", {0x07, 0x00, 0x07, 0x13, 0x00, 0x00}, false, 0, 0, {}},
      {"length says less", {0x06, 0x00, 0x07, 0x13, 0x00, 0x00, 0x01}, false, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = ZoNetwork::ProcessReceivedMessage(c.frame);
    ASSERT_EQ(parsed.has_value(), c.kept);
    if (!parsed) continue;
    EXPECT_EQ(parsed->id, c.id);
    EXPECT_EQ(parsed->code, c.code);
    EXPECT_EQ(parsed->body, c.body);
  }
  // The last entry's length agrees with its 5 bytes, so the size alone must cause the throw.
  for (const Bytes& tooShort : {Bytes{}, Bytes{0x02, 0x00}, Bytes{0x05, 0x00, 0x07, 0x13, 0x00}}) {
    EXPECT_THROW(ZoNetwork::ProcessReceivedMessage(tooShort), FrameError);
  }
}

}  // namespace
}  // namespace net
