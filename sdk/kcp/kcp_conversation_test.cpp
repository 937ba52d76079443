#include "sdk/kcp/kcp_conversation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sdk/kcp/kcp.h"
#include "sdk/kcp/kcp_pair.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A conversation whose datagrams are kept for the test to read or hand on.
struct Captured {
  explicit Captured(std::uint32_t conv) : kcp(ikcp_create(conv, this)) {
    ikcp_setoutput(kcp, [](const char* buffer, int length, KcpConversation*, void* user) {
      static_cast<Captured*>(user)->datagrams.emplace_back(buffer, buffer + length);
      return length;
    });
  }
  ~Captured() { ikcp_release(kcp); }
  std::vector<Bytes> Take() { return std::exchange(datagrams, {}); }
  int Input(const Bytes& d) {
    return ikcp_input(kcp, reinterpret_cast<const char*>(d.data()), 0, static_cast<long>(d.size()));
  }
  int Send(const std::string& s) { return ikcp_send(kcp, s.data(), static_cast<int>(s.size())); }

  KcpConversation* kcp;
  std::vector<Bytes> datagrams;
};

std::uint32_t U32(const Bytes& d, std::size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

Bytes Segment(std::uint32_t conv, std::uint8_t cmd, std::uint32_t sn, std::string payload, std::uint8_t frg = 0,
              std::uint32_t una = 0) {
  Bytes d;
  auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) d.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put(conv, 4);
  put(cmd, 1);
  put(frg, 1);
  put(128, 2);
  put(0, 4);
  put(sn, 4);
  put(una, 4);
  put(static_cast<std::uint32_t>(payload.size()), 4);
  d.insert(d.end(), payload.begin(), payload.end());
  return d;
}

Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(KcpConversationTest, SegmentHeaderIsTwentyFourLittleEndianBytes) {
  Captured side(0x01020307);
  ikcp_update(side.kcp, 5000);
  ASSERT_EQ(side.Send("hello"), 0);
  ikcp_update(side.kcp, 5100);
  auto out = side.Take();
  ASSERT_EQ(out.size(), 1u);
  const Bytes& d = out[0];
  ASSERT_EQ(d.size(), 24u + 5u);
  EXPECT_EQ(U32(d, 0), 0x01020307u);  // conversation
  EXPECT_EQ(d[0], 0x07);
  EXPECT_EQ(d[4], 81);               // push
  EXPECT_EQ(d[5], 0);                // last fragment
  EXPECT_EQ(d[6] | d[7] << 8, 128);  // free receive window
  EXPECT_EQ(U32(d, 8), 5100u);       // time stamp
  EXPECT_EQ(U32(d, 12), 0u);         // sequence number
  EXPECT_EQ(U32(d, 16), 0u);         // unacknowledged
  EXPECT_EQ(U32(d, 20), 5u);         // length
  EXPECT_EQ(std::string(d.begin() + 24, d.end()), "hello");
}

TEST(KcpConversationTest, RefusedDatagramsChangeNothing) {
  const Bytes good = Segment(7, 81, 0, "ok");
  struct Case {
    const char* what;
    Bytes datagram;
    int status;
  };
  Bytes cutPayload = Segment(7, 81, 0, "abcdef");
  cutPayload.resize(cutPayload.size() - 2);
  Bytes hugeLength = Segment(7, 81, 0, "x");
  hugeLength[20] = hugeLength[21] = hugeLength[22] = hugeLength[23] = 0xff;
  const std::vector<Case> cases = {
      {"empty", {}, -1},
      {"shorter than a header", Bytes(good.begin(), good.begin() + 23), -1},
      {"other conversation", Segment(8, 81, 0, "ok"), -1},
      {"unknown command", Segment(7, 85, 0, "ok"), -3},
      {"command zero", Segment(7, 0, 0, ""), -3},
      {"payload cut short", cutPayload, -2},
      {"length past the end", hugeLength, -2},
      {"good then a partial header", Join(good, Bytes(10, 0)), -2},
      {"good then another conversation", Join(good, Segment(9, 81, 1, "x")), -1},
      {"good then an unknown command", Join(good, Segment(7, 99, 1, "x")), -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Captured side(7);
    ikcp_update(side.kcp, 0);
    side.Take();
    EXPECT_EQ(side.Input(c.datagram), c.status);
    EXPECT_EQ(ikcp_peeksize(side.kcp), -1);
    ikcp_update(side.kcp, 100);
    EXPECT_TRUE(side.Take().empty()) << "a refused datagram was acknowledged";
    // The same conversation still takes a good datagram afterwards.
    EXPECT_EQ(side.Input(good), 0);
    EXPECT_EQ(ikcp_peeksize(side.kcp), 2);
  }
  // Out-of-range arguments are refused before any byte is read.
  Captured side(7);
  EXPECT_EQ(ikcp_input(side.kcp, reinterpret_cast<const char*>(good.data()), -1, 10), -1);
  EXPECT_EQ(ikcp_input(side.kcp, nullptr, 0, 10), -1);
  EXPECT_EQ(ikcp_input(nullptr, reinterpret_cast<const char*>(good.data()), 0, 26), -1);
}

TEST(KcpConversationTest, InputReadsFromTheOffset) {
  Captured side(7);
  const Bytes buffer = Join(Bytes{1, 2, 3}, Segment(7, 81, 0, "hi"));
  EXPECT_EQ(ikcp_input(side.kcp, reinterpret_cast<const char*>(buffer.data()), 3, static_cast<long>(buffer.size() - 3)),
            0);
  char got[2];
  EXPECT_EQ(ikcp_recv(side.kcp, got, 2), 2);
  EXPECT_EQ(std::string(got, 2), "hi");
}

TEST(KcpConversationTest, SendAndReceiveLimits) {
  Captured side(7);
  ikcp_setmtu(side.kcp, 124);  // 100 bytes a fragment
  EXPECT_EQ(side.Send(""), -1);
  EXPECT_EQ(ikcp_send(side.kcp, nullptr, 5), -1);
  EXPECT_EQ(side.Send(std::string(128 * 100, 'a')), 0);
  EXPECT_EQ(ikcp_waitsnd(side.kcp), 128);
  EXPECT_EQ(side.Send(std::string(128 * 100 + 1, 'a')), -2);
  EXPECT_EQ(ikcp_waitsnd(side.kcp), 128);
  EXPECT_EQ(ikcp_setmtu(side.kcp, 20), -1);

  // A buffer too small leaves the message queued; a partial message is not offered.
  ASSERT_EQ(side.Input(Join(Segment(7, 81, 0, "ab", 1), Segment(7, 81, 2, "zz"))), 0);
  EXPECT_EQ(ikcp_peeksize(side.kcp), -1);
  char buffer[8];
  EXPECT_EQ(ikcp_recv(side.kcp, buffer, 8), -2);
  ASSERT_EQ(side.Input(Segment(7, 81, 1, "cd", 0)), 0);
  EXPECT_EQ(ikcp_peeksize(side.kcp), 4);
  EXPECT_EQ(ikcp_recv(side.kcp, buffer, 3), -3);
  EXPECT_EQ(ikcp_recv(side.kcp, buffer, 8), 4);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  EXPECT_EQ(ikcp_recv(side.kcp, buffer, 8), 2);
  EXPECT_EQ(ikcp_recv(side.kcp, buffer, 8), -1);
}

TEST(KcpConversationTest, DuplicatesAndSegmentsOutsideTheWindowAreDropped) {
  Captured side(7);
  ASSERT_EQ(side.Input(Segment(7, 81, 1, "b")), 0);
  ASSERT_EQ(side.Input(Segment(7, 81, 1, "B")), 0);
  ASSERT_EQ(side.Input(Segment(7, 81, 128, "far")), 0);  // one past the window
  ASSERT_EQ(side.Input(Segment(7, 81, 0, "a")), 0);
  ASSERT_EQ(side.Input(Segment(7, 81, 0, "A")), 0);
  char buffer[8];
  ASSERT_EQ(ikcp_recv(side.kcp, buffer, 8), 1);
  EXPECT_EQ(buffer[0], 'a');
  ASSERT_EQ(ikcp_recv(side.kcp, buffer, 8), 1);
  EXPECT_EQ(buffer[0], 'b');
  EXPECT_EQ(ikcp_recv(side.kcp, buffer, 8), -1);
}

TEST(KcpConversationTest, SkippedAcknowledgementsResendBeforeTheTimeOut) {
  Captured a(7);
  Captured b(7);
  ikcp_nodelay(a.kcp, 1, 10, 2, 1);
  ikcp_setmtu(a.kcp, 124);
  ikcp_update(a.kcp, 1000);
  ikcp_update(b.kcp, 1000);
  for (int i = 0; i < 3; ++i) a.Send(std::string(100, static_cast<char>('a' + i)));  // one datagram each
  ikcp_flush(a.kcp);
  auto sent = a.Take();
  ASSERT_EQ(sent.size(), 3u);
  // The first is lost; each later one is acknowledged in its own datagram.
  for (int i = 1; i < 3; ++i) {
    ASSERT_EQ(b.Input(sent[static_cast<std::size_t>(i)]), 0);
    ikcp_flush(b.kcp);
    for (const auto& ack : b.Take()) ASSERT_EQ(a.Input(ack), 0);
  }
  EXPECT_EQ(ikcp_waitsnd(a.kcp), 1);
  ikcp_update(a.kcp, 1010);  // far less than the time-out of 200 ms
  auto resent = a.Take();
  ASSERT_EQ(resent.size(), 1u);
  EXPECT_EQ(resent[0][4], 81);
  EXPECT_EQ(U32(resent[0], 12), 0u);
  ASSERT_EQ(b.Input(resent[0]), 0);
  EXPECT_EQ(ikcp_peeksize(b.kcp), 100);
}

TEST(KcpConversationTest, FullReceiveWindowHoldsTheSenderUntilRead) {
  KcpPair pair({}, 5, 0);
  pair.Configure([](KcpConversation* k) { ikcp_nodelay(k, 1, 10, 2, 1); });
  for (int i = 0; i < 300; ++i) {
    const std::string m = std::to_string(i);
    ASSERT_EQ(ikcp_send(pair.side(0), m.data(), static_cast<int>(m.size())), 0);
  }
  pair.Step(2000);
  // Nothing read: the receiver's queue stops at its window and the sender waits.
  EXPECT_EQ(ikcp_waitsnd(pair.side(0)), 300 - 128);
  std::vector<std::string> got;
  for (int i = 0; i < 200 && got.size() < 300; ++i) {
    for (auto& m : pair.Receive(1)) got.emplace_back(m.begin(), m.end());
    pair.Step(10);
  }
  ASSERT_EQ(got.size(), 300u);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], std::to_string(i));
}

TEST(KcpConversationTest, CheckTellsWhenTheNextUpdateIsDue) {
  Captured side(7);
  EXPECT_EQ(ikcp_check(side.kcp, 500), 500u);  // never updated: at once
  ikcp_nodelay(side.kcp, 1, 20, 0, 0);
  ikcp_update(side.kcp, 1000);
  EXPECT_EQ(ikcp_check(side.kcp, 1005), 1020u);
  EXPECT_EQ(ikcp_check(side.kcp, 1020), 1020u);
  // Across the wrap of the clock as well.
  Captured late(7);
  ikcp_nodelay(late.kcp, 1, 20, 0, 0);
  ikcp_update(late.kcp, 0xfffffff0u);
  EXPECT_EQ(ikcp_check(late.kcp, 0xfffffff5u), 4u);
}

}  // namespace
