/*
 * Drives ZoUdp against a LoopbackPeer through the asynchronous path, the blocking path and a host
 * that does not resolve. The callbacks record states and datagrams, and the first two tests expect
 * a single state 0 for the datagrams that arrive.
 */
#include "client/net/zo_udp.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "client/net/loopback_peer.h"
#include "engine/core/log.h"
#include "engine/core/memory_log_sink.h"

namespace net {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

TEST(ZoUdpTest, SendsToThePeerAndReportsTheFirstDatagramAfterSilenceOnce) {
  LoopbackPeer peer;
  ZoUdp udp;
  std::mutex mutex;
  std::vector<int> states;
  std::vector<Bytes> received;
  std::promise<void> twoArrived;
  // Both callbacks run on the I/O thread while the test thread waits, hence the mutex; the promise
  // marks the second datagram.
  udp.onSocState = [&](int s) {
    std::lock_guard guard(mutex);
    states.push_back(s);
  };
  udp.onSocBuffer = [&](Bytes d) {
    std::lock_guard guard(mutex);
    received.push_back(std::move(d));
    if (received.size() == 2) twoArrived.set_value();
  };
  udp.Connect("localhost", peer.port());
  ASSERT_TRUE(udp.isOpen());
  EXPECT_NE(udp.localPort(), 0);
  // localhost may also name ::1, but the resolver is asked for IPv4 only.
  EXPECT_TRUE(udp.ipServer().address().is_v4());

  udp.SendAsync(Bytes{1, 2, 3});
  auto first = peer.Receive(2s);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, (Bytes{1, 2, 3}));
  // A send that works proves nothing about the peer: the flag waits for a received datagram.
  EXPECT_FALSE(udp.isConnect());

  udp.ReceiveAsync();
  peer.Reply(Bytes{9});
  // 1024 bytes fill the receive buffer exactly.
  peer.Reply(Bytes(1024, 7));
  ASSERT_EQ(twoArrived.get_future().wait_for(5s), std::future_status::ready);
  udp.Close();
  EXPECT_FALSE(udp.isOpen());
  std::lock_guard guard(mutex);
  EXPECT_EQ(states, std::vector<int>{0});
  EXPECT_EQ(received[0], Bytes{9});
  EXPECT_EQ(received[1], Bytes(1024, 7));
  // Close() aborts the pending receive quietly and leaves the flag as it was.
  EXPECT_TRUE(udp.isConnect());
}

TEST(ZoUdpTest, BlockingSendAndReceive) {
  LoopbackPeer peer;
  ZoUdp udp;
  std::vector<int> states;
  Bytes got;
  // Receive() calls back on this thread, so no lock is needed.
  udp.onSocState = [&](int s) { states.push_back(s); };
  udp.onSocBuffer = [&](Bytes d) { got = std::move(d); };
  udp.Connect("127.0.0.1", peer.port());
  EXPECT_EQ(udp.Send(Bytes{4, 5}), 2u);
  ASSERT_TRUE(peer.Receive(2s).has_value());
  peer.Reply(Bytes{6, 7, 8});
  EXPECT_EQ(udp.Receive(), 3u);
  EXPECT_EQ(got, (Bytes{6, 7, 8}));
  EXPECT_EQ(states, std::vector<int>{0});
}

TEST(ZoUdpTest, UnresolvableHostIsLoggedAndNothingIsBound) {
  auto sink = std::make_shared<engine::MemoryLogSink>();
  engine::Log::AddSink(sink);
  ZoUdp udp;
  // The .invalid domain is reserved and does not resolve, so Connect() returns before it opens
  // anything.
  udp.Connect("no-such-host.invalid", 9);
  EXPECT_TRUE(sink->Contains("GetHostAddresses Error:no-such-host.invalid"));
  EXPECT_FALSE(udp.isOpen());
  udp.SendAsync(Bytes{1});  // dropped quietly with no socket
  udp.Close();
  engine::Log::RemoveSink(sink);
}

}  // namespace
}  // namespace net
