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

TEST_F(ZoNetworkTest, ConnectReportsItsResultOnTheMainThread) {
  TestServer server;
  SilentListener silent;
  const int closedPort = ClosedPort();
  network->SetOptions({300, 1000});
  struct Case {
    const char* name;
    int port;
    int result;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"accepting", server.port(), 0, ">>>>>> connect succeed.127.0.0.1:"},
      {"refused", closedPort, 1, ">>>>>> connect failed,please retry.127.0.0.1:"},
      {"never answered", silent.port(), 1, ">>>>>> connect failed,please retry.127.0.0.1:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto mainThread = std::this_thread::get_id();
    std::thread::id calledOn;
    int result = -1;
    const auto started = Clock::now();
    network->Connect("127.0.0.1", c.port, [&](int code) {
      result = code;
      calledOn = std::this_thread::get_id();
    });
    ASSERT_TRUE(Pump([&] { return result != -1; }));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(calledOn, mainThread);
    EXPECT_EQ(network->IsConnect(), c.result == 0);
    EXPECT_TRUE(log->Contains(c.line + std::to_string(c.port),
                              c.result == 0 ? engine::LogLevel::Info : engine::LogLevel::Error));
    if (c.port == silent.port()) {
      EXPECT_GE(Clock::now() - started, 300ms);
    }
    network->Close();
  }
  EXPECT_EQ(losses, 0);
}

TEST_F(ZoNetworkTest, AnAddressThatDoesNotResolveEndsWithoutAResult) {
  const std::size_t threadsBefore = ThreadCount();
  int result = -1;
  network->Connect("no-such-host.invalid", 15521, [&](int code) { result = code; });
  ASSERT_TRUE(
      Pump([&] { return log->Contains("GetHostAddresses Error:no-such-host.invalid", engine::LogLevel::Error); }));
  network->Close();
  foundation::Loom::Drain();
  EXPECT_EQ(result, -1);
  EXPECT_FALSE(network->IsConnect());
  EXPECT_EQ(ThreadCount(), threadsBefore);
}

TEST_F(ZoNetworkTest, FramesReachTheirHandlersInOrderUntilAFrameTooShortEndsTheConnection) {
  TestServer server;
  network->SendMsg(Protocol::C2S_CHESS_ROLL, std::string());  // not connected yet: dropped quietly
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  ASSERT_TRUE(server.WaitForConnections(1));
  EXPECT_EQ(server.FrameCount(0), 0u);

  const auto mainThread = std::this_thread::get_id();
  std::vector<std::uint32_t> coins;
  std::vector<int> codes;
  NetworkBridge::Register(Protocol::S2C_PLAYER_INFO, MsgHandler([&](int code, const MessagePtr& message) {
                            EXPECT_EQ(std::this_thread::get_id(), mainThread);
                            codes.push_back(code);
                            coins.push_back(dynamic_cast<const PlayerInfo&>(*message).coin());
                          }));
  Bytes stream;
  for (std::uint32_t coin = 1; coin <= 5; ++coin) {
    const Bytes f = CoinFrame(coin, static_cast<std::uint16_t>(coin == 3 ? 7 : 0));
    stream.insert(stream.end(), f.begin(), f.end());
  }
  // Sent in two writes that cut a frame in half.
  server.Write(0, Bytes(stream.begin(), stream.begin() + 9));
  server.Write(0, Bytes(stream.begin() + 9, stream.end()));
  ASSERT_TRUE(Pump([&] { return coins.size() == 5; }));
  EXPECT_EQ(coins, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(codes, (std::vector<int>{0, 0, 7, 0, 0}));

  // A length of 5 cannot hold the header: with no heartbeat running, the connection still ends
  // at once, what came before it is handled and nothing after it.
  Bytes broken = CoinFrame(6);
  const Bytes bad = {0x05, 0x00, 0x01, 0x11, 0x00};
  broken.insert(broken.end(), bad.begin(), bad.end());
  const Bytes after = CoinFrame(7);
  broken.insert(broken.end(), after.begin(), after.end());
  server.Write(0, broken);
  ASSERT_TRUE(Pump([&] { return losses == 1; }));
  EXPECT_EQ(coins, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(network->state(), ConnectionState::closed);
  EXPECT_EQ(network->lastFailure(), ConnectionFailure::badFrame);
  EXPECT_FALSE(network->IsConnect());
  EXPECT_EQ(log->CountStartingWith(">>>>>> frame of 5 bytes is shorter than its 6-byte header"), 1);
  ASSERT_TRUE(server.WaitForEnd(0));
}

TEST_F(ZoNetworkTest, AServerThatClosesRunsTheLossActionInTheNextDrain) {
  TestServer server;
  ASSERT_EQ(ConnectTo("127.0.0.1", server.port()), 0);
  ASSERT_TRUE(server.WaitForConnections(1));
  server.Close(0);
  ASSERT_TRUE(Pump([&] { return losses == 1; }));
  EXPECT_FALSE(network->IsConnect());
  EXPECT_TRUE(log->Contains(">>>>>> end receive get length 0. disconnect", engine::LogLevel::Error));
  EXPECT_TRUE(log->Contains("NETWORK_DISCONNECT", engine::LogLevel::Info));
  EXPECT_TRUE(log->Contains("打开页面", engine::LogLevel::Info));
}

// Each way a connection or an attempt ends, as the state and lastFailure tell it.
TEST_F(ZoNetworkTest, LastFailureTellsWhyTheConnectionEnded) {
  const int closedPort = ClosedPort();
  SilentListener silentListener;
  network->SetOptions({.connectTimeoutMs = 300});
  struct Case {
    const char* name;
    bool heartbeat;
    ConnectionFailure failure;
    int losses;
    // Another true report: with the heartbeat running, its write may meet the reset before the read.
    ConnectionFailure orElse = ConnectionFailure::none;
  };
  const std::vector<Case> cases = {
      {"refused", false, ConnectionFailure::refused, 0},
      {"connect timed out", false, ConnectionFailure::timedOut, 0},
      {"closed by the peer", false, ConnectionFailure::closedByPeer, 1},
      {"reset by the peer, no heartbeat", false, ConnectionFailure::closedByPeer, 1},
      {"reset by the peer, heartbeat running", true, ConnectionFailure::closedByPeer, 1,
       ConnectionFailure::writeFailed},
      {"bad frame", false, ConnectionFailure::badFrame, 1},
      {"silent", true, ConnectionFailure::silent, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    auto expected = [&](ConnectionFailure f) {
      return f == c.failure || (c.orElse != ConnectionFailure::none && f == c.orElse);
    };
    TestServer server;
    losses = 0;
    int port = server.port();
    if (name == "refused") port = closedPort;
    if (name == "connect timed out") port = silentListener.port();
    int result = -1;
    network->Connect("127.0.0.1", port, [&](int code) { result = code; });
    EXPECT_EQ(network->state(), ConnectionState::connecting);
    EXPECT_EQ(network->lastFailure(), ConnectionFailure::none);
    ASSERT_TRUE(Pump([&] { return result != -1; }));
    if (c.failure == ConnectionFailure::refused || c.failure == ConnectionFailure::timedOut) {
      EXPECT_EQ(result, 1);
    } else {
      ASSERT_EQ(result, 0);
      EXPECT_EQ(network->state(), ConnectionState::connected);
      ASSERT_TRUE(server.WaitForConnections(1));
      if (c.heartbeat) {
        network->StartHeart(10, Protocol::C2S_PING);
        EXPECT_EQ(network->state(), ConnectionState::alive);
      }
      if (name.starts_with("closed")) server.Close(0);
      if (name.starts_with("reset")) server.Reset(0);
      if (name == "bad frame") server.Write(0, {0x01, 0x00});
      if (name == "silent") clock->AdvanceBy(11s);
      // Noticed off the main thread: lost at once, closed by the loss action in the next drain.
      ASSERT_TRUE(log->WaitUntil([&] { return network->state() == ConnectionState::lost; }));
      EXPECT_EQ(losses, 0);
    }
    const ConnectionFailure noticed = network->lastFailure();
    ASSERT_TRUE(Pump([&] { return losses == c.losses && network->state() == ConnectionState::closed; }));
    EXPECT_TRUE(expected(noticed)) << ToString(noticed);
    EXPECT_EQ(network->lastFailure(), noticed) << "the reason stays once the loss is handled";
    EXPECT_FALSE(network->IsConnect());
    network->Close();
  }
}

}  // namespace
}  // namespace net
