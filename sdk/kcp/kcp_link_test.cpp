// The library against itself over a lossy, duplicating, reordering link.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

#include "sdk/kcp/kcp.h"
#include "sdk/kcp/kcp_conversation.h"
#include "sdk/kcp/kcp_pair.h"

namespace {

using Message = std::vector<std::uint8_t>;

std::vector<Message> RandomMessages(int count, int maxSize, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<int> size(1, maxSize);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<Message> messages(static_cast<std::size_t>(count));
  for (auto& m : messages) {
    m.resize(static_cast<std::size_t>(size(random)));
    for (auto& b : m) b = static_cast<std::uint8_t>(byte(random));
  }
  return messages;
}

// Sends every message both ways; returns the simulated milliseconds it took.
std::uint32_t Transfer(KcpPair& pair, const std::vector<Message>& messages, std::uint32_t limitMs) {
  std::vector<Message> gotAtB;
  std::vector<Message> gotAtA;
  std::size_t next = 0;
  std::uint32_t elapsed = 0;
  for (; elapsed < limitMs && (gotAtA.size() < messages.size() || gotAtB.size() < messages.size()); elapsed += 10) {
    // Both ways at once, a few messages each 10 ms while the send queue is short.
    while (next < messages.size() && ikcp_waitsnd(pair.side(0)) < 64) {
      for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(ikcp_send(pair.side(side), reinterpret_cast<const char*>(messages[next].data()),
                            static_cast<int>(messages[next].size())),
                  0);
      }
      ++next;
    }
    pair.Step(10);
    for (auto& m : pair.Receive(1)) gotAtB.push_back(std::move(m));
    for (auto& m : pair.Receive(0)) gotAtA.push_back(std::move(m));
  }
  EXPECT_EQ(gotAtB.size(), messages.size());
  EXPECT_EQ(gotAtA.size(), messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (i < gotAtB.size()) {
      EXPECT_EQ(gotAtB[i], messages[i]) << "message " << i << " at B";
    }
    if (i < gotAtA.size()) {
      EXPECT_EQ(gotAtA[i], messages[i]) << "message " << i << " at A";
    }
  }
  return elapsed;
}

struct LossCase {
  double loss;
  std::uint32_t limitMs;
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.loss * 100 << "% loss"; }

class KcpLossTest : public ::testing::TestWithParam<LossCase> {};

TEST_P(KcpLossTest, EveryMessageArrivesOnceInOrderIntact) {
  LinkOptions link;
  link.loss = GetParam().loss;
  link.duplicate = 0.05;
  link.minDelayMs = 10;
  link.maxDelayMs = 60;
  link.seed = 42;
  KcpPair pair(link, 7, 0);
  pair.Configure([](KcpConversation* k) {
    ikcp_nodelay(k, 1, 10, 1, 1);
    ikcp_wndsize(k, 32, 32);
    ikcp_setmtu(k, 470);
  });
  Transfer(pair, RandomMessages(400, 2000, 1), GetParam().limitMs);
  if (GetParam().loss > 0) {
    EXPECT_GT(pair.link().dropped(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Loss, KcpLossTest,
                         ::testing::Values(LossCase{0.0, 60000}, LossCase{0.1, 200000}, LossCase{0.3, 900000}),
                         [](const auto& info) { return "Loss" + std::to_string(int(info.param.loss * 100)); });

TEST(KcpLinkTest, MessageOfFiftyMtusIsReassembledWhole) {
  LinkOptions link;
  link.loss = 0.1;
  link.minDelayMs = 5;
  link.maxDelayMs = 40;
  link.seed = 9;
  KcpPair pair(link, 3, 0);
  pair.Configure([](KcpConversation* k) {
    ikcp_nodelay(k, 1, 10, 2, 1);
    ikcp_setmtu(k, 470);
  });
  Message big(50 * 470);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31 + 7);
  ASSERT_EQ(ikcp_send(pair.side(0), reinterpret_cast<const char*>(big.data()), static_cast<int>(big.size())), 0);
  EXPECT_EQ(ikcp_waitsnd(pair.side(0)), (50 * 470 + 445) / 446);

  std::vector<Message> got;
  for (int i = 0; i < 3000 && got.empty(); ++i) {
    pair.Step(10);
    // Only the whole message is ever visible.
    const int size = ikcp_peeksize(pair.side(1));
    EXPECT_TRUE(size == -1 || size == static_cast<int>(big.size()));
    got = pair.Receive(1);
  }
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], big);
}

TEST(KcpLinkTest, ClockWrapsAroundMidTransfer) {
  LinkOptions link;
  link.loss = 0.1;
  link.duplicate = 0.02;
  link.minDelayMs = 10;
  link.maxDelayMs = 60;
  link.seed = 77;
  const std::uint32_t start = 0xffffffffu - 1000;  // wraps one second in
  KcpPair pair(link, 11, start);
  pair.Configure([](KcpConversation* k) {
    ikcp_nodelay(k, 1, 10, 1, 1);
    ikcp_setmtu(k, 470);
  });
  const std::uint32_t took = Transfer(pair, RandomMessages(600, 1200, 3), 120000);
  EXPECT_GT(took, 1000u) << "the transfer ended before the clock wrapped";
  // A comparison broken by the wrap would have driven the time-outs up to their ceiling.
  EXPECT_LT(pair.side(0)->rto(), 1000u);
  EXPECT_LT(pair.side(1)->rto(), 1000u);
  EXPECT_LE(ikcp_check(pair.side(0), pair.now()) - pair.now(), 10u);
}

// With the congestion window on, the window grows for every segment acknowledged; acks come
// many to a datagram, so a window grown once per datagram stays near its floor.
TEST(KcpLinkTest, CongestionWindowGrowsWithEachSegmentAcknowledged) {
  LinkOptions link;
  link.minDelayMs = 40;
  link.maxDelayMs = 40;
  KcpPair pair(link, 5, 0);
  pair.Configure([](KcpConversation* k) {
    ikcp_wndsize(k, 128, 128);
    ikcp_nodelay(k, 0, 10, 0, 0);
  });
  const auto messages = RandomMessages(300, 8, 4);
  for (const auto& m : messages) {
    ASSERT_EQ(ikcp_send(pair.side(0), reinterpret_cast<const char*>(m.data()), static_cast<int>(m.size())), 0);
  }
  std::size_t got = 0;
  std::uint32_t took = 0;
  for (; took < 60000 && got < messages.size(); took += 10) {
    pair.Step(10);
    got += pair.Receive(1).size();
  }
  ASSERT_EQ(got, messages.size());
  // 80 ms round trips from a threshold of 2: 1.6 s growing per segment, 3.3 s per datagram.
  EXPECT_LT(took, 2000u);
}

}  // namespace
