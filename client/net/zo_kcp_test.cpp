/*
 * Drives the ZoKcp singleton through engine frames and checks both directions: the datagrams a
 * loopback peer receives, and the messages the input step reads out of a datagram. Frames clock
 * the conversation, so a queued message leaves once frames have run, while SendRaw needs none.
 * Tests that use a conversation call SetKcp before anything else touches it.
 */
#include "client/net/zo_kcp.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "client/net/loopback_peer.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/memory_log_sink.h"

namespace net {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Little-endian; `at + 3` must lie inside `d`. The top byte is widened to unsigned before its
// shift, which keeps it out of an int's sign bit.
std::uint32_t U32(const Bytes& d, std::size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

class ZoKcpTest : public ::testing::Test {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::RunFrame();
  }
};

// The cases pin rounding to the nearest millisecond (1400 µs gives 1, 1600 µs gives 2) and the
// wrap: 2^32 ms reads 0 again, and 5 ms and 499 µs after it still reads 5.
TEST_F(ZoKcpTest, ClockIsWholeMillisecondsSinceTheEpochInThirtyTwoBits) {
  using std::chrono::microseconds;
  struct Case {
    std::int64_t micros;
    std::uint32_t ms;
  };
  const std::int64_t wrap = std::int64_t{1} << 32;
  for (const Case c :
       {Case{0, 0}, Case{1400, 1}, Case{1600, 2}, Case{(wrap - 1) * 1000, 0xffffffffu}, Case{wrap * 1000, 0},
        Case{(wrap + 5) * 1000 + 499, 5}, Case{1766448000000000, static_cast<std::uint32_t>(1766448000000 % wrap)}}) {
    EXPECT_EQ(ZoKcp::ClockMs(ZoKcp::utc + microseconds(c.micros)), c.ms) << c.micros;
  }
}

TEST_F(ZoKcpTest, FramesDriveTheClockAcrossItsWrapAndEverySegmentCarriesTheConversation) {
  LoopbackPeer peer;
  // The 400 whole wraps drop out of the low 32 bits, so the KCP clock reads 2^32 - 100 here; the
  // 150 ms added later take it past zero to 50.
  auto now = ZoKcp::utc + std::chrono::milliseconds((std::int64_t{1} << 32) * 400 - 100);
  ZoKcp* kcp = ZoKcp::Instance();
  kcp->SetClock([&] { return now; });
  kcp->SetKcp(7);
  kcp->Connect("127.0.0.1", peer.port());
  kcp->SendMsg(std::string("before"));
  Frames(3);
  auto first = peer.Receive(2s);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(U32(*first, 0), 7u);
  EXPECT_EQ(U32(*first, 8), 0xffffffffu - 99);  // time stamp: 100 ms before the wrap

  now += 150ms;
  kcp->SendMsg(std::string("after"));
  Frames(3);
  std::vector<Bytes> got;
  while (auto d = peer.Receive(100ms)) got.push_back(*d);
  ASSERT_FALSE(got.empty());
  bool sawAfter = false;
  for (const auto& d : got) {
    // A datagram may hold several segments: a 24-byte header, whose last four bytes are the
    // payload length, then the payload. A length of 5 moves `at` by 29.
    for (std::size_t at = 0; at + 24 <= d.size(); at += 24 + U32(d, at + 20)) {
      EXPECT_EQ(U32(d, at), 7u);
      // Command 81 is KCP's push and sequence number 1 the second message; a resend of the first
      // would carry number 0.
      if (d[at + 4] == 81 && U32(d, at + 12) == 1) {
        EXPECT_EQ(U32(d, at + 8), 50u);
        sawAfter = true;
      }
    }
  }
  EXPECT_TRUE(sawAfter);
  kcp->Close();
  EXPECT_EQ(kcp->ptrKcp, nullptr);
  EXPECT_EQ(kcp->socket, nullptr);
}

TEST_F(ZoKcpTest, SendRawIsOneDatagramAndTheSocketReportsToNetState) {
  LoopbackPeer peer;
  std::promise<int> firstState;
  ZoKcp* kcp = ZoKcp::Instance();
  kcp->SetNetState([&](int s) { firstState.set_value(s); });
  kcp->SetKcp(7);
  kcp->Connect("127.0.0.1", peer.port());
  kcp->SendRaw(Bytes{0xaa, 0xbb, 0xcc});
  auto raw = peer.Receive(2s);
  ASSERT_TRUE(raw.has_value());
  EXPECT_EQ(*raw, (Bytes{0xaa, 0xbb, 0xcc}));

  kcp->socket->ReceiveAsync();  // the game never starts this loop
  peer.Reply(Bytes{1});
  auto state = firstState.get_future();
  ASSERT_EQ(state.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(state.get(), 0);
  kcp->Close();
}

TEST_F(ZoKcpTest, MoreThanFiveHundredTwelveWaitingReportsOneAndDrops) {
  std::vector<int> states;
  ZoKcp* kcp = ZoKcp::Instance();
  kcp->SetNetState([&](int s) { states.push_back(s); });
  kcp->SetKcp(7);
  // No frame runs, so the queue keeps growing. The 513th send finds 512 waiting, which is not over
  // the limit; the one after the loop finds 513.
  for (int i = 0; i < 513; ++i) kcp->SendMsg(std::string("m"));
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(Kcp::KcpWaitsnd(kcp->ptrKcp), 513);
  kcp->SendMsg(std::string("dropped"));
  EXPECT_EQ(states, std::vector<int>{1});
  EXPECT_EQ(Kcp::KcpWaitsnd(kcp->ptrKcp), 513);
}

TEST_F(ZoKcpTest, WithoutAConversationCallsLogTheErrorAndGoOn) {
  auto sink = std::make_shared<engine::MemoryLogSink>();
  engine::Log::AddSink(sink);
  ZoKcp* kcp = ZoKcp::Instance();
  kcp->SendMsg(std::string("x"));
  kcp->SetMtu(400);
  EXPECT_TRUE(kcp->ProcessReceivedMessage(Bytes(30, 0)).empty());
  EXPECT_EQ(sink->Count("kcp error, kcp point is zero"), 3);
  Frames(2);  // no conversation: the clock step is skipped, with no error of its own
  EXPECT_EQ(sink->Count("kcp error"), 3);
  EXPECT_EQ(kcp->ptrKcp, nullptr);
  engine::Log::RemoveSink(sink);
}

TEST_F(ZoKcpTest, InputStepReadsEveryWholeMessageOfTheDatagram) {
  ZoKcp* kcp = ZoKcp::Instance();
  kcp->SetKcp(7);
  // A peer conversation whose three messages leave in one datagram.
  static std::vector<Bytes> out;
  out.clear();
  KcpHandle peer = Kcp::KcpCreate(7, 0);
  Kcp::KcpSetoutput(peer, [](const char* b, int n, KcpConversation*, void*) {
    out.emplace_back(b, b + n);
    return n;
  });
  // The last argument turns congestion control off; with it on, a new conversation would not
  // release all three segments in one flush.
  Kcp::KcpNodelay(peer, 1, 10, 1, 1);
  // KCP's flush does nothing before the first update, so the clock starts here, while the queue is
  // still empty.
  Kcp::KcpUpdate(peer, 0);
  for (const std::string m : {"one", "two", "three"}) {
    Kcp::KcpSend(peer, Bytes(m.begin(), m.end()), static_cast<int>(m.size()));
  }
  Kcp::KcpFlush(peer);
  ASSERT_EQ(out.size(), 1u);

  EXPECT_TRUE(kcp->ProcessReceivedMessage(Bytes{1, 2, 3}).empty());  // not a segment
  const auto messages = kcp->ProcessReceivedMessage(out[0]);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(std::string(messages[2].begin(), messages[2].end()), "three");
  EXPECT_TRUE(kcp->ProcessReceivedMessage(out[0]).empty());  // a duplicate is not read twice
  Kcp::KcpRelease(peer);
}

}  // namespace
}  // namespace net
