/*
 * A blocking client that tests use to talk to a server on the same machine. Outgoing messages are
 * serialized, framed and written whole. Incoming bytes collect in buffer_, from which Next cuts
 * one frame at a time, and the other reading calls are loops over Next. Once closed_ is set, by
 * the server closing, a time-out or a bad frame, no more bytes are read from the socket.
 */
#include "server/test_client.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "server/test_tokens.h"
#include "wire/Player.pb.h"
#include "wire/frame_codec.h"
#include "wire/protocol.h"

namespace pawarena::server {

TestClient::TestClient(uint16_t port, std::chrono::milliseconds timeout) : socket_(io_), timeout_(timeout) {
  // Throws when nothing listens on the port, so the server must be listening first.
  socket_.connect({asio::ip::make_address("127.0.0.1"), port});
}

std::string TestClient::ClientFrame(uint16_t id, const std::string& body) {
  std::string out;
  if (wire::EncodeClientFrame(id, body, out) != wire::FrameStatus::Ok) ADD_FAILURE() << "body too long to frame";
  return out;
}

void TestClient::SendBytes(const std::string& bytes) {
  std::error_code ec;
  // A write error is dropped because the server may rightly have closed already. The test learns
  // of that from its next read.
  asio::write(socket_, asio::buffer(bytes), ec);
}

bool TestClient::FloodUntilClosed(const std::string& chunk, size_t most, std::chrono::milliseconds patience) {
  const int fd = socket_.native_handle();
  // A reader that never reads: a small receive window, so the kernel's buffering on this side
  // cannot soak up the server's replies and hide its own bound.
  const int window = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
  size_t sent = 0;
  size_t at = 0;
  while (sent < most) {
    pollfd p{fd, POLLOUT, 0};
    // Zero means the server took nothing for the whole patience, and a negative value is a poll
    // error. Neither shows a close.
    if (::poll(&p, 1, static_cast<int>(patience.count())) <= 0) return false;
    // MSG_DONTWAIT keeps a full buffer from blocking past the patience, and MSG_NOSIGNAL turns a
    // write to a closed connection into an error instead of a signal that would end the test
    // program.
    const ssize_t n = ::send(fd, chunk.data() + at, chunk.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      closed_ = true;
      return true;
    }
    sent += static_cast<size_t>(n);
    // A send may take only part of the chunk, and the next goes on from there to keep the repeats
    // whole. With a 10-byte chunk, sends of 7 and 3 move this to 7 and then back to 0.
    at = (at + static_cast<size_t>(n)) % chunk.size();
  }
  return false;
}

void TestClient::Send(uint16_t id, const google::protobuf::MessageLite& body) {
  SendBytes(ClientFrame(id, body.SerializeAsString()));
}

void TestClient::SendEmpty(uint16_t id) { SendBytes(ClientFrame(id, "")); }

std::optional<TestClient::Frame> TestClient::Next() {
  while (true) {
    if (buffer_.size() >= 2) {
      const auto* b = reinterpret_cast<const uint8_t*>(buffer_.data());
      // The first two bytes are the length, low byte first, and it counts the whole frame
      // including themselves: 0x2C 0x01 means 300 bytes.
      const size_t length = b[0] | (b[1] << 8);
      if (buffer_.size() >= length) {
        wire::ServerFrame decoded;
        if (wire::DecodeServerFrame({b, length}, decoded) != wire::FrameStatus::Ok) {
          ADD_FAILURE() << "the server sent a frame of length " << length;
          closed_ = true;
          return std::nullopt;
        }
        Frame f{decoded.id, decoded.code, std::string(decoded.body.begin(), decoded.body.end())};
        buffer_.erase(0, length);
        return f;
      }
    }
    // Tested only after the buffer, so complete frames that arrived before a close are still
    // handed out.
    if (closed_) return std::nullopt;
    // Asio's blocking read waits on past a socket's receive time-out, so the wait is here.
    pollfd ready{socket_.native_handle(), POLLIN, 0};
    // The time-out starts anew at each wait, so it limits silence from the server, not the length
    // of the whole call.
    if (::poll(&ready, 1, static_cast<int>(timeout_.count())) <= 0) {
      closed_ = timed_out_ = true;
      continue;
    }
    char chunk[4096];
    std::error_code ec;
    const size_t n = socket_.read_some(asio::buffer(chunk), ec);
    if (ec || n == 0) {
      closed_ = true;
      continue;
    }
    buffer_.append(chunk, n);
  }
}

std::vector<TestClient::Frame> TestClient::Until(uint16_t id) {
  std::vector<Frame> frames;
  while (auto f = Next()) {
    frames.push_back(*f);
    if (f->id == id) return frames;
  }
  // The frames read so far are dropped, so an empty result means the wanted one never came.
  return {};
}

// A time-out ends this loop as well, so a test that needs a real close must also check
// timed_out().
std::vector<TestClient::Frame> TestClient::UntilClosed() {
  std::vector<Frame> frames;
  while (auto f = Next()) frames.push_back(*f);
  return frames;
}

std::vector<TestClient::Frame> TestClient::Login(const std::string& account) {
  return LoginWith(account, TestToken(account));
}

// Account and token are separate so that a test can send a pair that does not match. The result is
// empty if the server ends the connection instead of letting the player in.
std::vector<TestClient::Frame> TestClient::LoginWith(const std::string& account, const std::string& token) {
  ::Login login;
  login.set_account(account);
  login.set_channel("tap");
  login.set_token(token);
  Send(wire::Protocol::C2S_LOGIN, login);
  return Until(wire::Protocol::S2C_ENTER_GAME);
}

}  // namespace pawarena::server
