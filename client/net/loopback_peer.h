/*
 * Gives tests a UDP endpoint whose port the system picks; Receive remembers the sender and Reply
 * answers it, so a Receive must succeed first.
 */
#pragma once

#include <poll.h>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace net {

// A plain UDP socket on 127.0.0.1 for tests: waits for datagrams with a time-out, answers.
class LoopbackPeer {
 public:
  LoopbackPeer() : socket_(io_, asio::ip::udp::endpoint(asio::ip::address_v4::loopback(), 0)) {}

  std::uint16_t port() const { return socket_.local_endpoint().port(); }

  std::optional<std::vector<std::uint8_t>> Receive(std::chrono::milliseconds within) {
    pollfd fd{socket_.native_handle(), POLLIN, 0};
    // Zero means the time ran out and a negative value an error; both give nullopt, while an empty
    // datagram gives an empty vector.
    if (::poll(&fd, 1, static_cast<int>(within.count())) <= 0) return std::nullopt;
    std::vector<std::uint8_t> datagram(65536);
    const std::size_t n = socket_.receive_from(asio::buffer(datagram), last_);
    datagram.resize(n);
    return datagram;
  }

  void Reply(const std::vector<std::uint8_t>& datagram) { socket_.send_to(asio::buffer(datagram), last_); }

 private:
  // Declared before the socket, which is constructed from it.
  asio::io_context io_;
  asio::ip::udp::socket socket_;
  asio::ip::udp::endpoint last_;
};

}  // namespace net
