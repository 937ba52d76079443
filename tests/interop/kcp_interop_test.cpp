// Our KCP transport against an independent KCP implementation, over real loopback UDP.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "client/net/zo_kcp.h"
#include "engine/core/engine.h"

// No standard header has to declare environ, so it is declared here; posix_spawn passes it on and
// the peer inherits our environment.
extern char** environ;

namespace net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The echo peer as a child process; it serves until its stdin closes.
class EchoPeerProcess {
 public:
  // Starts the peer with its stdin and stdout on two pipes and reads the port it prints. A failure
  // leaves port_ at 0, which the tests check first.
  EchoPeerProcess() {
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The child must not keep our ends of the pipes: holding in[1] itself, it would never see its
    // stdin close.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(KCP_ECHO_PEER), nullptr};
    // After a failed spawn the value in pid_ is unspecified, and the destructor would signal it,
    // so it goes back to -1.
    if (posix_spawn(&pid_, KCP_ECHO_PEER, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    FILE* output = ::fdopen(out[0], "r");
    int port = 0;
    // Blocks until the peer prints its port. Our copy of out[1] is closed by now, so a peer that
    // died or never started gives end of file instead of a hang.
    if (output && std::fscanf(output, "%d", &port) == 1) port_ = static_cast<std::uint16_t>(port);
    if (output) std::fclose(output);
  }
  ~EchoPeerProcess() {
    if (stdin_ >= 0) ::close(stdin_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  std::uint16_t port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  std::uint16_t port_ = 0;
};

// Forwards datagrams between our side and the peer, dropping a share each way, and keeps
// the conversation id of every segment our side sent.
class DatagramRelay {
 public:
  DatagramRelay(std::uint16_t peerPort, double loss, std::uint64_t seed)
      : front_(io_, {asio::ip::address_v4::loopback(), 0}),
        back_(io_, {asio::ip::address_v4::loopback(), 0}),
        peer_(asio::ip::address_v4::loopback(), peerPort),
        loss_(loss),
        random_(seed) {
    // Both receives are queued before the thread starts, because run() returns at once when it has
    // no work.
    FromClient();
    FromPeer();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~DatagramRelay() { Stop(); }

  // The join makes the thread's counters readable without a lock. Calling it again is harmless, so
  // the destructor may follow an explicit Stop.
  void Stop() {
    io_.stop();
    if (thread_.joinable()) thread_.join();
  }

  // The sockets are bound to port 0, which lets the system choose; this is the port it chose.
  std::uint16_t port() const { return front_.local_endpoint().port(); }

  // Read after Stop.
  std::vector<std::uint32_t> convs;
  std::size_t largestFromClient = 0;
  // Index 0 counts datagrams lost on the way to the peer, index 1 those on the way back.
  std::size_t droppedEachWay[2] = {0, 0};
  bool malformedFromClient = false;

 private:
  // Makes one draw per datagram: with a loss of 0.1, a draw of 0.05 drops it and 0.1 lets it pass.
  // Both ways share random_, so the seed fixes the draws but not which datagram meets which draw.
  bool Drop(int way) {
    if (std::uniform_real_distribution<double>(0, 1)(random_) >= loss_) return false;
    ++droppedEachWay[way];
    return true;
  }

  // Inspects the datagram before the draw, so dropped ones are recorded too. The next receive is
  // queued last, when the buffer is free again; an error ends the chain.
  void FromClient() {
    front_.async_receive_from(asio::buffer(frontBuffer_), client_, [this](std::error_code e, std::size_t n) {
      if (e) return;
      largestFromClient = std::max(largestFromClient, n);
      std::size_t at = 0;
      // Steps over 24 header bytes plus the payload of each segment. Payloads of 40 and 36 in a
      // datagram of 124 bytes move at to 64 and then 124, which equals n; a cut-off header or a
      // wrong length ends elsewhere.
      for (; at + 24 <= n; at += 24 + Length(frontBuffer_.data() + at))
        convs.push_back(Get32(frontBuffer_.data() + at));
      if (at != n) malformedFromClient = true;
      std::error_code ignored;
      if (!Drop(0)) back_.send_to(asio::buffer(frontBuffer_.data(), n), peer_, 0, ignored);
      FromClient();
    });
  }

  void FromPeer() {
    back_.async_receive_from(asio::buffer(backBuffer_), from_, [this](std::error_code e, std::size_t n) {
      if (e) return;
      std::error_code ignored;
      // Until our side has sent something, client_ has port 0 and there is nowhere to forward to.
      if (!Drop(1) && client_.port() != 0) front_.send_to(asio::buffer(backBuffer_.data(), n), client_, 0, ignored);
      FromPeer();
    });
  }

  // Reads little-endian, so the bytes 7, 0, 0, 0 give 7.
  static std::uint32_t Get32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }
  static std::size_t Length(const std::uint8_t* segment) { return Get32(segment + 20); }

  // Declared before the sockets, which are built on it and have to be destroyed first.
  asio::io_context io_;
  asio::ip::udp::socket front_;
  asio::ip::udp::socket back_;
  asio::ip::udp::endpoint peer_;
  asio::ip::udp::endpoint client_;
  asio::ip::udp::endpoint from_;
  std::array<std::uint8_t, 65536> frontBuffer_{};
  std::array<std::uint8_t, 65536> backBuffer_{};
  double loss_;
  std::mt19937_64 random_;
  std::thread thread_;
};

std::vector<Bytes> Messages() {
  std::mt19937_64 random(2024);
  std::vector<Bytes> messages(1000);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    // Sizes rise evenly with i: 0 gives 1, 500 gives 4100 and 999 gives 8192.
    messages[i].resize(1 + i * 8191 / (messages.size() - 1));  // 1 byte up to 8 KB
    for (auto& b : messages[i]) b = static_cast<std::uint8_t>(random());
  }
  // Mixes the rising sizes, so that short and long messages follow one another.
  std::shuffle(messages.begin(), messages.end(), random);
  return messages;
}

// Sends every message through ZoKcp to `port`, a few in flight at a time, and returns the
// echoes in the order they were read.
std::vector<Bytes> EchoAll(std::uint16_t port, const std::vector<Bytes>& messages) {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Bytes> echoes;

  ZoKcp* kcp = ZoKcp::Instance();
  // The conversation id that the relay test looks for in every segment.
  kcp->SetKcp(7);
  kcp->Connect("127.0.0.1", port);
  EXPECT_NE(kcp->socket, nullptr);
  if (!kcp->socket) return {};
  // Nothing in the game consumes what the conversation reads; the test does.
  kcp->socket->onSocBuffer = [&, kcp](Bytes datagram) {
    auto read = kcp->ProcessReceivedMessage(datagram);
    std::lock_guard guard(mutex);
    for (auto& m : read) echoes.push_back(std::move(m));
    arrived.notify_all();
  };
  kcp->socket->ReceiveAsync();

  // Past this time the loop ends with whatever has come back, and the size check in ExpectSame
  // fails instead of the test hanging.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  // Sending stops 16 messages ahead of the echoes: with 10 back, it pauses once 26 are sent.
  std::size_t sent = 0;
  for (;;) {
    std::size_t got;
    {
      std::lock_guard guard(mutex);
      got = echoes.size();
    }
    if (got >= messages.size() || std::chrono::steady_clock::now() > giveUp) break;
    while (sent < messages.size() && sent - got < 16) kcp->SendMsg(messages[sent++]);
    engine::Engine::RunFrame();
    std::unique_lock lock(mutex);
    // Wakes for a new echo, or after 2 ms, so that RunFrame keeps being called while nothing
    // arrives.
    arrived.wait_for(lock, std::chrono::milliseconds(2), [&] { return echoes.size() > got; });
  }
  // The callback refers to this function's locals, hence the Close before they go out of scope.
  kcp->Close();
  std::lock_guard guard(mutex);
  return echoes;
}

// A failed ASSERT leaves only this function, at the first difference; the calling test carries on.
// Sizes are compared first so that echoes[i] is in range.
void ExpectSame(const std::vector<Bytes>& echoes, const std::vector<Bytes>& messages) {
  ASSERT_EQ(echoes.size(), messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    ASSERT_EQ(echoes[i], messages[i]) << "echo " << i << " of " << messages[i].size() << " bytes";
  }
}

// The test framework builds a new fixture for each test, so each one talks to a fresh peer.
class KcpInteropTest : public ::testing::Test {
 protected:
  EchoPeerProcess peer_;
};

TEST_F(KcpInteropTest, ThousandMessagesEchoIntactAndInOrder) {
  ASSERT_NE(peer_.port(), 0) << "the echo peer did not start";
  const auto messages = Messages();
  ExpectSame(EchoAll(peer_.port(), messages), messages);
}

TEST_F(KcpInteropTest, ThroughARelayDroppingTenPercentEachWay) {
  ASSERT_NE(peer_.port(), 0) << "the echo peer did not start";
  DatagramRelay relay(peer_.port(), 0.1, 99);
  const auto messages = Messages();
  const auto echoes = EchoAll(relay.port(), messages);
  relay.Stop();
  ExpectSame(echoes, messages);
  // Without losses both ways the run would say nothing about recovering from them.
  EXPECT_GT(relay.droppedEachWay[0], 0u);
  EXPECT_GT(relay.droppedEachWay[1], 0u);
  ASSERT_FALSE(relay.convs.empty());
  EXPECT_FALSE(relay.malformedFromClient);
  for (std::uint32_t conv : relay.convs) ASSERT_EQ(conv, 7u);
  // The limit is on the whole datagram, segment headers included.
  EXPECT_LE(relay.largestFromClient, 470u);
}

}  // namespace
}  // namespace net
