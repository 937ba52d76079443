#include "client/net/zo_network.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "client/foundation/event_system.h"
#include "client/foundation/loom.h"
#include "client/net/network_bridge.h"
#include "client/net/pb_reflector.h"
#include "client/net/protocol.h"
#include "client/net/test_server.h"
#include "client/net/thread_scheduler.h"
#include "client/net/virtual_net_scheduler.h"
#include "client/net/zo_network_test_support.h"
#include "client/net/zo_socket.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "wire/Player.pb.h"

namespace net {
namespace {

using namespace std::chrono_literals;
using loopback::Bytes;
using loopback::Clock;
using loopback::TestServer;
using namespace testing;

TEST_F(ZoNetworkTest, TheWatchdogReportsSilenceAfterOneIntervalOfVirtualTime) {
  struct Case {
    const char* name;
    bool answerPings;
    bool heartbeat;
    Bytes written;          // by the server right after the connection
    std::uint32_t waitFor;  // a frame of `written` that shows the client has read it, or 0
    int lossAtMs;           // 0: never within a minute
  };
  const Bytes half = [] {
    Bytes b = CoinFrame(1);
    const Bytes begun = {0x20, 0x00, 0x01};  // a 32-byte frame of which 3 bytes came
    b.insert(b.end(), begun.begin(), begun.end());
    return b;
  }();
  const std::vector<Case> cases = {
      // Checks fall at 0.5 s, 1.5 s ...: the first to see more than 10 s of silence is at 10.5 s.
      {"silent server", false, true, {}, 0, 10'500},
      {"server answering every heartbeat", true, true, {}, 0, 0},
      {"unfinished frame before the heartbeat", false, false, half, Protocol::S2C_PLAYER_INFO, 10'500},
      {"unfinished frame with the heartbeat", true, true, half, Protocol::S2C_PLAYER_INFO, 10'500},
      {"whole frames and no heartbeat", false, false, CoinFrame(1), Protocol::S2C_PLAYER_INFO, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server({.answerPings = c.answerPings});
    losses = 0;
    int pings = 0;
    int seen = 0;
    NetworkBridge::Clear();
    NetworkBridge::Register(Protocol::C2S_PING, MsgHandler([&](int, const MessagePtr&) { ++pings; }));
    if (c.waitFor) NetworkBridge::Register(c.waitFor, MsgHandler([&](int, const MessagePtr&) { ++seen; }));
    ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
    ASSERT_TRUE(server.WaitForConnections(1));
    if (!c.written.empty()) {
      server.Write(0, c.written);
      ASSERT_TRUE(Pump([&] { return seen == 1; }));
    }
    if (c.heartbeat) network->StartHeart(10, Protocol::C2S_PING);
    int beatsSent = c.heartbeat ? 1 : 0;
    int lossAt = 0;
    // A second of virtual time at a time; an answering server's answer is in before time moves on.
    for (int ms = 1000; ms <= 60'000 && lossAt == 0; ms += 1000) {
      if (c.answerPings && c.written.empty()) {
        ASSERT_TRUE(Pump([&] { return pings == beatsSent; }));
      }
      clock->AdvanceBy(1s);
      if (c.heartbeat && ms % 10'000 == 0) ++beatsSent;
      if (log->WaitUntil([&] { return network->state() == ConnectionState::lost; }, 0ms)) lossAt = ms - 500;
    }
    EXPECT_EQ(lossAt, c.lossAtMs);
    Pump([&] { return losses == (c.lossAtMs ? 1 : 0); });
    EXPECT_EQ(losses, c.lossAtMs ? 1 : 0);
    if (c.lossAtMs) {
      EXPECT_EQ(network->lastFailure(), ConnectionFailure::silent);
      EXPECT_EQ(log->CountStartingWith("网络连接断开"), 1);
    }
    network->Close();
    log->Forget();
  }
}

// Checks at 2, 6, 10, 14 ms: the one at 10 ms finds a begun frame waiting exactly the limit, which
// is not a stall yet; the next finds it 4 ms past.
TEST_F(ZoNetworkTest, ABegunFrameIsAStallOnlyPastTheLimit) {
  ZoNetwork::Options options;
  options.watchdogPeriodMs = 4;
  options.stallLimitMs = 10;
  network->SetOptions(options);
  TestServer server;
  int seen = 0;
  NetworkBridge::Register(Protocol::S2C_PLAYER_INFO, MsgHandler([&](int, const MessagePtr&) { ++seen; }));
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  ASSERT_TRUE(server.WaitForConnections(1));
  Bytes begun = CoinFrame(1);
  for (std::uint8_t b : {0x20, 0x00, 0x01}) begun.push_back(b);  // 3 bytes of a 32-byte frame
  server.Write(0, begun);
  ASSERT_TRUE(Pump([&] { return seen == 1; }));
  int lossAt = 0;
  for (int ms = 1; ms <= 20 && lossAt == 0; ++ms) {
    clock->AdvanceBy(1ms);
    if (network->state() == ConnectionState::lost) lossAt = ms;
  }
  EXPECT_EQ(lossAt, 14);
  EXPECT_EQ(network->lastFailure(), ConnectionFailure::silent);
}

TEST_F(ZoNetworkTest, HeartbeatsGoOutAtOnceAndThenEveryIntervalAsFourBytes) {
  TestServer server({.answerPings = true});
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  int pings = 0;
  NetworkBridge::Register(Protocol::C2S_PING, MsgHandler([&](int, const MessagePtr&) { ++pings; }));
  network->StartHeart(10, Protocol::C2S_PING);
  // Just before each interval a marker frame goes out from the main thread: a heartbeat sent too
  // early would come before it, one sent late or never would be missing after it.
  for (int beat = 1; beat <= 3; ++beat) {
    ASSERT_TRUE(Pump([&] { return pings == beat; }));
    clock->AdvanceBy(9999ms);
    network->SendMsg(Protocol::C2S_CHESS_ROLL, std::string());
    clock->AdvanceBy(1ms);
  }
  ASSERT_TRUE(server.WaitForFrames(0, 7));
  std::vector<std::uint32_t> ids;
  for (const auto& f : server.Frames(0)) {
    ids.push_back(f.id);
    EXPECT_TRUE(f.body.empty());
  }
  const auto P = Protocol::C2S_PING;
  const auto R = Protocol::C2S_CHESS_ROLL;
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{P, R, P, R, P, R, P}));
  EXPECT_EQ(server.ByteCount(0), 7 * 4u);  // each one 00 02 01 10 or 00 02 07 13
  foundation::Loom::Drain();
  EXPECT_EQ(losses, 0);  // the answers kept the silence clock reset
  EXPECT_EQ(network->state(), ConnectionState::alive);
}

TEST_F(ZoNetworkTest, StartingTheHeartbeatAgainReplacesTheRunningOne) {
  TestServer server({.answerPings = true});
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  network->StartHeart(10, Protocol::C2S_PING);
  network->StartHeart(10, Protocol::C2S_PING);
  EXPECT_EQ(log->CountStartingWith(">>>>>> heart beat stop"), 1);
  // Two sends at once, then one per interval: a doubled heartbeat would send two at 10 s.
  clock->AdvanceBy(10s);
  network->SendMsg(Protocol::C2S_CHESS_ROLL, std::string());
  ASSERT_TRUE(server.WaitForFrames(0, 4));
  std::vector<std::uint32_t> ids;
  for (const auto& f : server.Frames(0)) ids.push_back(f.id);
  const auto P = Protocol::C2S_PING;
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{P, P, P, Protocol::C2S_CHESS_ROLL}));
}

TEST_F(ZoNetworkTest, AFloodStopsReadingUntilTheMainThreadCatchesUp) {
  constexpr std::size_t kLimit = 64;
  constexpr int kFrames = 5000;
  network->SetOptions({.maxQueuedFrames = kLimit, .drainBudgetMs = 0});
  TestServer server;
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  ASSERT_TRUE(server.WaitForConnections(1));
  std::vector<std::uint32_t> coins;
  std::size_t mostQueued = 0;
  NetworkBridge::Register(Protocol::S2C_PLAYER_INFO, MsgHandler([&](int, const MessagePtr& message) {
                            coins.push_back(dynamic_cast<const PlayerInfo&>(*message).coin());
                            mostQueued = std::max(mostQueued, network->queuedFrames());
                          }));
  server.Write(0, CoinFlood(kFrames));
  // Frames of one read may pass the limit; nothing is read after that until the queue shrinks.
  const std::size_t perRead = ZoSocket::kReceiveBufferSize / CoinFrame(1).size() + 1;
  ASSERT_TRUE(log->WaitUntil([&] { return network->readingPaused(); }));
  EXPECT_GT(network->queuedFrames(), kLimit);
  EXPECT_LE(network->queuedFrames(), kLimit + perRead);
  // With no budget, each drain hands over one frame.
  foundation::Loom::Drain();
  EXPECT_EQ(coins.size(), 1u);
  foundation::Loom::Drain();
  EXPECT_EQ(coins.size(), 2u);
  network->SetOptions({.maxQueuedFrames = kLimit});
  ASSERT_TRUE(Pump([&] { return coins.size() == kFrames; }, 60s));
  for (int i = 0; i < kFrames; ++i) ASSERT_EQ(coins[static_cast<std::size_t>(i)], static_cast<std::uint32_t>(i + 1));
  EXPECT_LE(mostQueued, kLimit + perRead);
  EXPECT_EQ(network->queuedFrames(), 0u);
  EXPECT_EQ(losses, 0);
}

// The byte bound stops reading by itself, with the frame bound far away.
TEST_F(ZoNetworkTest, AQueueOverItsByteBoundAloneStopsReading) {
  constexpr std::size_t kBytes = 4096;
  constexpr int kFrames = 5000;
  network->SetOptions({.maxQueuedFrames = 1 << 20, .maxQueuedBytes = kBytes, .drainBudgetMs = 0});
  TestServer server;
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  ASSERT_TRUE(server.WaitForConnections(1));
  int handed = 0;
  NetworkBridge::Register(Protocol::S2C_PLAYER_INFO, MsgHandler([&](int, const MessagePtr&) { ++handed; }));
  server.Write(0, CoinFlood(kFrames));
  const std::size_t perRead = ZoSocket::kReceiveBufferSize / CoinFrame(1).size() + 1;
  ASSERT_TRUE(log->WaitUntil([&] { return network->readingPaused(); }));
  EXPECT_GT(network->queuedFrames() * CoinFrame(1).size(), kBytes);
  EXPECT_LE(network->queuedFrames(), kBytes / CoinFrame(1).size() + perRead);
  network->SetOptions({});
  ASSERT_TRUE(Pump([&] { return handed == kFrames; }, 60s));
  EXPECT_EQ(losses, 0);
}

TEST_F(ZoNetworkTest, AHandlerErrorLeavesTheFramesBehindItForTheNextDrain) {
  TestServer server;
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  ASSERT_TRUE(server.WaitForConnections(1));
  std::vector<std::uint32_t> coins;
  NetworkBridge::Register(Protocol::S2C_PLAYER_INFO, MsgHandler([&](int, const MessagePtr& message) {
                            coins.push_back(dynamic_cast<const PlayerInfo&>(*message).coin());
                            if (coins.size() == 1) throw std::runtime_error("handler failed");
                          }));
  Bytes both = CoinFrame(1);
  const Bytes second = CoinFrame(2);
  both.insert(both.end(), second.begin(), second.end());
  server.Write(0, both);
  ASSERT_TRUE(log->WaitUntil([&] { return network->queuedFrames() == 2; }));
  foundation::Loom::Drain();
  EXPECT_EQ(coins, (std::vector<std::uint32_t>{1}));
  EXPECT_TRUE(log->AnyError());
  foundation::Loom::Drain();
  EXPECT_EQ(coins, (std::vector<std::uint32_t>{1, 2}));
}

TEST_F(ZoNetworkTest, FramesFromTheMainAndTheHeartbeatThreadNeverInterleave) {
  TestServer server;
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  constexpr int kFrames = 10000;
  auto body = [](int seq) {
    Bytes b(static_cast<std::size_t>(4 + (seq * 97) % 3000));
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(seq * 31 + static_cast<int>(i));
    return b;
  };
  std::thread heartbeatThread([&] {
    for (int i = 0; i < kFrames; ++i) network->SendMsg(Protocol::C2S_PING, std::string());
  });
  for (int seq = 0; seq < kFrames; ++seq) network->SendMsg(Protocol::C2S_CHESS_BUY, body(seq));
  heartbeatThread.join();

  ASSERT_TRUE(server.WaitForFrames(0, 2 * kFrames, 60s));
  EXPECT_EQ(server.PendingBytes(0), 0u);
  int pings = 0;
  int next = 0;
  for (const auto& f : server.Frames(0)) {
    if (f.id == Protocol::C2S_PING) {
      EXPECT_TRUE(f.body.empty());
      ++pings;
    } else {
      ASSERT_EQ(f.id, Protocol::C2S_CHESS_BUY);
      ASSERT_EQ(f.body, body(next)) << "frame " << next;
      ++next;
    }
  }
  EXPECT_EQ(pings, kFrames);
  EXPECT_EQ(next, kFrames);
  EXPECT_EQ(losses, 0);
}

TEST_F(ZoNetworkTest, CloseDuringAReadStopsQuietly) {
  TestServer server;
  // Real timers: the heartbeat's and the watchdog's threads have to end with the connection.
  network->SetScheduler(std::make_shared<ThreadScheduler>());
  const std::size_t threadsBefore = ThreadCount();
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  network->StartHeart(10, Protocol::C2S_PING);
  ASSERT_TRUE(server.WaitForFrames(0, 1));
  network->Close();
  EXPECT_FALSE(network->IsConnect());
  EXPECT_EQ(ThreadCount(), threadsBefore);
  ASSERT_TRUE(server.WaitForEnd(0));
  Pump([] { return false; }, 50ms);
  EXPECT_EQ(losses, 0);
  EXPECT_FALSE(log->AnyError());
}

TEST_F(ZoNetworkTest, ConnectClosesThePreviousConnectionWithoutALoss) {
  TestServer server;
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  ASSERT_TRUE(server.WaitForConnections(1));
  int entered = 0;
  NetworkBridge::Register(Protocol::S2C_ENTER_GAME, MsgHandler([&](int, const MessagePtr&) { ++entered; }));
  // Received, not handed on yet when the connection is replaced: it belongs to a connection given up.
  server.Write(0, ServerFrame(Protocol::S2C_ENTER_GAME, 0));
  ASSERT_TRUE(log->WaitUntil([&] { return network->queuedFrames() == 1; }));
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  EXPECT_EQ(entered, 0);
  ASSERT_TRUE(server.WaitForEnd(0));  // the first one was closed by the client
  Pump([] { return false; }, 50ms);
  EXPECT_EQ(losses, 0);
  EXPECT_TRUE(network->IsConnect());

  // A body too long for the length field fails at the sender and writes nothing.
  EXPECT_THROW(network->SendMsg(Protocol::C2S_CHESS_BUY, Bytes(65534)), std::overflow_error);
  network->SendMsg(Protocol::C2S_CHESS_ROLL, std::string());
  ASSERT_TRUE(server.WaitForFrames(1, 1));
  EXPECT_EQ(server.Frames(1)[0].id, Protocol::C2S_CHESS_ROLL);
  EXPECT_EQ(server.ByteCount(1), 4u);
}

TEST(ZoSocketTest, AWriteThePeerRefusesReportsTheLoss) {
  auto log = std::make_shared<WaitableLog>();
  engine::Log::ClearSinks();
  engine::Log::AddSink(log);
  TestServer server;
  ZoSocket socket;
  std::promise<int> connected;
  socket.Connect("127.0.0.1", server.port(), [&](int code) { connected.set_value(code); });
  ASSERT_EQ(connected.get_future().get(), 0);
  std::atomic<int> lost{0};
  std::atomic<ConnectionFailure> why{ConnectionFailure::none};
  socket.SetHandlers(
      [&](ConnectionFailure failure) {
        why.store(failure);
        ++lost;
      },
      nullptr);  // no read is posted: only the write can notice
  ASSERT_TRUE(server.WaitForConnections(1));
  server.Reset(0);
  for (int i = 0; i < 200 && lost.load() == 0; ++i) {
    socket.SendAsync({0x00, 0x02, 0x07, 0x13});
    log->WaitALittle(5ms);
  }
  EXPECT_EQ(lost.load(), 1);
  EXPECT_EQ(why.load(), ConnectionFailure::writeFailed);
  EXPECT_FALSE(socket.IsConnect());
  EXPECT_GE(log->CountStartingWith(">>>>>> send error:"), 1);
  socket.Close();
  engine::Log::RemoveSink(log);
}

}  // namespace
}  // namespace net
