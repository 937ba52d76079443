#include "server/connection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/server_log.h"
#include "server/test_client.h"
#include "wire/frame_codec.h"

namespace pawarena::server {
namespace {

using std::chrono::milliseconds;

// One connection over loopback whose I/O runs only when the test polls, on virtual time; the
// peer is a plain socket with small buffers, so a peer that does not read fills them quickly.
class ConnectionTest : public ::testing::Test {
 protected:
  void Open(UnsentLimits unsent = {}) {
    SetLogQuiet(true);
    asio::ip::tcp::acceptor acceptor(io_, {asio::ip::address_v4::loopback(), 0});
    peer_.open(asio::ip::tcp::v4());
    peer_.set_option(asio::socket_base::receive_buffer_size(4096));
    peer_.connect(acceptor.local_endpoint());
    asio::ip::tcp::socket socket(io_);
    acceptor.accept(socket);
    socket.set_option(asio::socket_base::send_buffer_size(4096));
    Connection::Handlers handlers;
    handlers.frame = [this](const std::shared_ptr<Connection>&, uint16_t id, std::string_view) {
      heard_.push_back(id);
    };
    connection_ = std::make_shared<Connection>(std::move(socket), handlers, std::chrono::hours(1), unsent, clock_);
    connection_->Start();
    Settle();
  }
  void TearDown() override {
    if (connection_) connection_->Close();
    Settle();
  }
  // Runs every handler that is ready, until none is.
  void Settle() {
    for (int idle = 0; idle < 3;) {
      if (io_.stopped()) io_.restart();
      idle = io_.poll() ? 0 : idle + 1;
    }
  }
  void PeerSends(uint16_t id) {
    asio::write(peer_, asio::buffer(TestClient::ClientFrame(id, "")));
    Settle();
  }
  // Reads what the connection wrote until it has nothing more, gives the frame identifiers.
  std::vector<uint16_t> PeerReadsAll() {
    std::vector<uint16_t> ids;
    std::string bytes;
    for (int idle = 0; idle < 3;) {
      Settle();
      std::array<char, 65536> buf;
      std::error_code ec;
      peer_.non_blocking(true);
      const size_t n = peer_.read_some(asio::buffer(buf), ec);
      idle = n ? 0 : idle + 1;
      bytes.append(buf.data(), n);
    }
    peer_.non_blocking(false);
    while (bytes.size() >= wire::kServerHeadLength) {
      const size_t length = static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8;
      if (bytes.size() < length) break;
      ids.push_back(static_cast<uint8_t>(bytes[2]) | static_cast<uint8_t>(bytes[3]) << 8);
      bytes.erase(0, length);
    }
    return ids;
  }
  // A frame larger than both socket buffers together stays in the queue while the peer does not
  // read.
  void FillTheBuffers() {
    connection_->SendRaw(1, 0, std::string(wire::kMaxServerBody, 'x'));
    Settle();
    ASSERT_EQ(connection_->unsent_bytes(), wire::kMaxFrameLength);
  }

  asio::io_context io_;
  asio::ip::tcp::socket peer_{io_};
  game::VirtualScheduler clock_;
  std::shared_ptr<Connection> connection_;
  std::vector<uint16_t> heard_;
};

TEST_F(ConnectionTest, AMuteHoldsUntilItsLastMillisecondOfTheServerClock) {
  Open();
  connection_->MuteFor(milliseconds(60'000));
  clock_.AdvanceBy(milliseconds(59'999));
  PeerSends(101);
  connection_->SendRaw(201, 0, "");
  EXPECT_EQ(connection_->unsent_bytes(), 0u) << "a frame sent while muted is dropped";
  clock_.AdvanceBy(milliseconds(1));
  PeerSends(102);
  connection_->SendRaw(202, 0, "");
  EXPECT_EQ(heard_, std::vector<uint16_t>{102});
  EXPECT_EQ(PeerReadsAll(), std::vector<uint16_t>{202});
}

TEST_F(ConnectionTest, ABodyUpToTheFrameLimitIsSentAndOneByteMoreIsDropped) {
  Open();
  connection_->SendRaw(1, 0, std::string(wire::kMaxServerBody + 1, 'x'));
  EXPECT_EQ(connection_->unsent_bytes(), 0u);
  connection_->SendRaw(2, 0, std::string(wire::kMaxServerBody, 'x'));
  EXPECT_EQ(PeerReadsAll(), std::vector<uint16_t>{2});
}

// A pending read still completes once over a bound; after it nothing more is read until the
// peer takes its frames. The grace is long, so only the bound stops the reading.
TEST_F(ConnectionTest, ReadingGoesOnAtEachBoundAndStopsOnePastIt) {
  struct Case {
    std::string name;
    UnsentLimits limits;
    bool by_frames;  // bring the queue to the frame bound, else to the byte bound
  };
  const std::vector<Case> cases = {
      {"frames", {.bytes = 1 << 30, .frames = 5, .grace = std::chrono::hours(1)}, true},
      {"bytes", {.bytes = 100'000, .frames = 1 << 20, .grace = std::chrono::hours(1)}, false},
  };
  for (const auto& c : cases) {
    heard_.clear();
    Open(c.limits);
    FillTheBuffers();
    if (c.by_frames) {
      for (size_t i = 1; i < c.limits.frames; ++i) connection_->SendRaw(1, 0, "");
    } else {
      const size_t missing = c.limits.bytes - connection_->unsent_bytes();
      connection_->SendRaw(1, 0, std::string(missing - wire::kServerHeadLength, 'x'));
      ASSERT_EQ(connection_->unsent_bytes(), c.limits.bytes) << c.name;
    }
    PeerSends(11);
    PeerSends(12);
    EXPECT_EQ(heard_, (std::vector<uint16_t>{11, 12})) << c.name << ": at the bound reading goes on";
    connection_->SendRaw(1, 0, "");
    PeerSends(13);
    // the read already under way
    PeerSends(14);
    EXPECT_EQ(heard_, (std::vector<uint16_t>{11, 12, 13})) << c.name << ": one past the bound reading stops";
    EXPECT_TRUE(connection_->open()) << c.name;
    PeerReadsAll();
    EXPECT_EQ(heard_, (std::vector<uint16_t>{11, 12, 13, 14})) << c.name << ": drained, it reads again";
    connection_->Close();
    Settle();
    peer_.close();
    peer_ = asio::ip::tcp::socket(io_);
  }
}

}  // namespace
}  // namespace pawarena::server
