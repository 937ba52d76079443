#pragma once

#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <google/protobuf/message_lite.h>

namespace pawarena::server {

// A client for tests that speaks the real frames over loopback: writes the client's layout,
// reads the server's. Reads give up after `timeout` so a broken server fails a test instead
// of hanging it.
class TestClient {
 public:
  struct Frame {
    uint16_t id = 0;
    uint16_t code = 0;
    std::string body;
    template <typename M>
    M As() const {
      M m;
      m.ParseFromString(body);
      return m;
    }
  };

  explicit TestClient(uint16_t port, std::chrono::milliseconds timeout = std::chrono::seconds(10));

  void Send(uint16_t id, const google::protobuf::MessageLite& body);
  void SendEmpty(uint16_t id);
  void SendBytes(const std::string& bytes);
  // The next frame; none when the server closed the connection or the time ran out.
  std::optional<Frame> Next();
  // Frames up to and including the first with `id`; that frame is the last one. Empty when
  // the connection ended first.
  std::vector<Frame> Until(uint16_t id);
  // Every frame up to the server closing the connection.
  std::vector<Frame> UntilClosed();
  bool closed() const { return closed_; }
  // Whether the last read gave up for lack of bytes rather than seeing the server close.
  bool timed_out() const { return timed_out_; }
  // Sends `chunk` over and over without reading, up to `most` bytes. True once the server has
  // closed the connection; false when all went out, or nothing more was taken for `patience`.
  bool FloodUntilClosed(const std::string& chunk, size_t most, std::chrono::milliseconds patience);

  // Logs in with a token of the test store and reads up to S2C_ENTER_GAME.
  std::vector<Frame> Login(const std::string& account);
  std::vector<Frame> LoginWith(const std::string& account, const std::string& token);

  static std::string ClientFrame(uint16_t id, const std::string& body);

 private:
  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  std::chrono::milliseconds timeout_;
  std::string buffer_;
  bool closed_ = false;
  bool timed_out_ = false;
};

}  // namespace pawarena::server
