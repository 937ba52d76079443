/*
 * Runs a small server on its own thread so that tests can watch what a client sends and disturb
 * the connection. Accept and Read re-arm themselves on that thread: bytes go into a connection's
 * pending buffer, whole frames are cut from its front, and waiting tests are woken. One mutex
 * guards the connection list, the frames and the counters. Write, Close and Reset hop onto the
 * server thread, where the reads are handled too. Connections are addressed by their index in
 * order of acceptance.
 */
#pragma once

// A loopback TCP server for the connection tests and benchmarks: it accepts any number of
// connections, cuts what each client sends into client frames (16-bit big-endian length of what
// follows, 16-bit little-endian identifier, body) and can answer, close or reset on request.

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace net::loopback {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

struct ClientFrame {
  std::uint32_t id = 0;
  Bytes body;
  Clock::time_point at;
  // Leaves out the arrival time, so received frames can be compared with expected ones.
  bool operator==(const ClientFrame& other) const { return id == other.id && body == other.body; }
};

struct TestServerOptions {
  bool answerPings = false;    // answer every 4097 with 06 00 01 10 00 00
  bool keepFrames = true;      // a benchmark only counts
  bool closeOnAccept = false;  // every connection is closed as soon as it is accepted
};

class TestServer {
 public:
  using Options = TestServerOptions;

  explicit TestServer(Options options = Options()) : options_(options), acceptor_(io_) {
    // Port 0 lets the system pick a free one; port_ is read back after the bind.
    asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    // An accept has to be pending before run starts, or run would return at once for lack of work.
    Accept();
    thread_ = std::thread([this] { io_.run(); });
  }

  ~TestServer() {
    asio::post(io_, [this] {
      std::error_code ignored;
      acceptor_.close(ignored);
      for (auto& c : connections_) c->socket.close(ignored);
    });
    io_.stop();
    thread_.join();
  }

  int port() const { return port_; }

  // Waits for a state change, at most `timeout`.
  template <typename Predicate>
  bool WaitFor(Predicate ready, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    // The predicate runs with mutex_ held: it must read the members directly, since a call such as
    // ConnectionCount would lock the mutex again. False means the time ran out first.
    return changed_.wait_for(lock, timeout, [&] { return ready(); });
  }

  std::size_t ConnectionCount() {
    std::lock_guard lock(mutex_);
    return connections_.size();
  }
  bool WaitForConnections(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return WaitFor([&] { return connections_.size() >= n; }, timeout);
  }
  bool WaitForFrames(std::size_t connection, std::size_t n,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    // The index is checked first because the connection may not have been accepted yet.
    return WaitFor([&] { return connection < connections_.size() && connections_[connection]->frameCount >= n; },
                   timeout);
  }
  bool WaitForEnd(std::size_t connection) {
    return WaitFor([&] { return connection < connections_.size() && connections_[connection]->ended; });
  }

  std::vector<ClientFrame> Frames(std::size_t connection) {
    std::lock_guard lock(mutex_);
    return connections_.at(connection)->frames;
  }
  std::size_t FrameCount(std::size_t connection) {
    std::lock_guard lock(mutex_);
    // Keeps counting when keepFrames is off, while Frames then stays empty.
    return connections_.at(connection)->frameCount;
  }
  std::size_t ByteCount(std::size_t connection) {
    std::lock_guard lock(mutex_);
    return connections_.at(connection)->byteCount;
  }
  // Bytes that do not form whole frames yet (0 when the stream ends on a frame boundary).
  std::size_t PendingBytes(std::size_t connection) {
    std::lock_guard lock(mutex_);
    return connections_.at(connection)->pending.size();
  }

  void Write(std::size_t connection, Bytes bytes) {
    // The connection must have been accepted already, see WaitForConnections. Returns once the
    // blocking write has finished, which does not mean that the client has read the bytes.
    Run([this, connection, bytes = std::move(bytes)] {
      std::error_code ignored;
      asio::write(Get(connection)->socket, asio::buffer(bytes), ignored);
    });
  }
  void Close(std::size_t connection) {
    Run([this, connection] {
      std::error_code ignored;
      Get(connection)->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
      Get(connection)->socket.close(ignored);
    });
  }
  // An abortive close: the client sees a reset, not an orderly end.
  void Reset(std::size_t connection) {
    Run([this, connection] {
      std::error_code ignored;
      // Linger with a zero timeout makes close drop unsent data and send a reset.
      Get(connection)->socket.set_option(asio::socket_base::linger(true, 0), ignored);
      Get(connection)->socket.close(ignored);
    });
  }

 private:
  struct Connection {
    explicit Connection(asio::io_context& io) : socket(io) {}
    asio::ip::tcp::socket socket;
    std::array<std::uint8_t, 4096> buffer{};
    Bytes pending;
    std::vector<ClientFrame> frames;
    std::size_t frameCount = 0;
    std::size_t byteCount = 0;
    bool ended = false;
  };

  std::shared_ptr<Connection> Get(std::size_t index) {
    std::lock_guard lock(mutex_);
    return connections_.at(index);
  }

  // Runs `work` on the server's thread and waits for it.
  template <typename Work>
  void Run(Work work) {
    std::promise<void> done;
    auto future = done.get_future();
    // Capturing by reference works because the caller waits below until the work is done. Called
    // from the server's own thread, Run would wait forever, as the posted work could not start.
    asio::post(io_, [&] {
      work();
      done.set_value();
    });
    future.wait();
  }

  void Accept() {
    auto connection = std::make_shared<Connection>(io_);
    acceptor_.async_accept(connection->socket, [this, connection](const std::error_code& error) {
      if (error) return;
      connection->socket.set_option(asio::ip::tcp::no_delay(true));
      {
        std::lock_guard lock(mutex_);
        connections_.push_back(connection);
      }
      changed_.notify_all();
      if (options_.closeOnAccept) {
        std::error_code ignored;
        // Only shut down, not closed: the Read below then fails and marks the connection as ended.
        connection->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
      }
      Read(connection);
      Accept();
    });
  }

  void Read(const std::shared_ptr<Connection>& c) {
    // The next read starts only after buffer has been copied to pending. The captured pointer
    // keeps the connection alive meanwhile.
    c->socket.async_read_some(asio::buffer(c->buffer), [this, c](const std::error_code& error, std::size_t n) {
      if (error) {
        {
          std::lock_guard lock(mutex_);
          c->ended = true;
        }
        changed_.notify_all();
        return;
      }
      int pings = 0;
      {
        std::lock_guard lock(mutex_);
        c->byteCount += n;
        c->pending.insert(c->pending.end(), c->buffer.begin(), c->buffer.begin() + static_cast<std::ptrdiff_t>(n));
        std::size_t at = 0;
        const auto now = Clock::now();
        // The length counts identifier and body but not itself, so a frame takes 2 + length bytes.
        // For 00 03 01 10 55 the length is 3, the identifier 0x1001 or 4097, the body one byte at
        // offset 4, and the frame 5 bytes. An incomplete frame stays in pending for the next read.
        while (c->pending.size() - at >= 4) {
          const std::size_t length = (c->pending[at] << 8) | c->pending[at + 1];
          if (c->pending.size() - at < 2 + length) break;
          ClientFrame frame;
          frame.id = c->pending[at + 2] | (c->pending[at + 3] << 8);
          frame.at = now;
          if (frame.id == 4097) ++pings;
          if (options_.keepFrames) {
            frame.body.assign(c->pending.begin() + static_cast<std::ptrdiff_t>(at + 4),
                              c->pending.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
            c->frames.push_back(std::move(frame));
          }
          ++c->frameCount;
          at += 2 + length;
        }
        c->pending.erase(c->pending.begin(), c->pending.begin() + static_cast<std::ptrdiff_t>(at));
      }
      changed_.notify_all();
      if (options_.answerPings) {
        static const Bytes answer = {0x06, 0x00, 0x01, 0x10, 0x00, 0x00};
        std::error_code ignored;
        // Written after the lock is released, so a blocking write does not hold up the test's
        // queries.
        for (int i = 0; i < pings; ++i) asio::write(c->socket, asio::buffer(answer), ignored);
      }
      Read(c);
    });
  }

  Options options_;
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<Connection>> connections_;
};

}  // namespace net::loopback
