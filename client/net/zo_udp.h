#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

namespace net {

// The datagram socket of the KCP transport (IPv4). Its completions run on its own I/O
// thread; the state and buffer callbacks are called there.
class ZoUdp {
 public:
  static constexpr std::size_t kBufferSize = 1024;

  ZoUdp();
  ~ZoUdp();
  ZoUdp(const ZoUdp&) = delete;
  ZoUdp& operator=(const ZoUdp&) = delete;

  std::function<void(int)> onSocState;  // 0 first datagram after silence, 1 loss
  std::function<void(std::vector<std::uint8_t>)> onSocBuffer;

  // Resolves `host` and binds to any address, port 0. Does not start receiving.
  void Connect(const std::string& host, int port);
  void ReceiveAsync();
  void SendAsync(std::vector<std::uint8_t> buffer);
  void Close();
  // Blocking variants: one datagram in (handed to onSocBuffer) or out; bytes moved.
  std::size_t Receive();
  std::size_t Send(const std::vector<std::uint8_t>& buffer);

  bool isConnect() const { return isConnect_.load(); }
  bool isOpen() const { return open_.load(); }
  std::uint16_t localPort() const;
  const asio::ip::udp::endpoint& ipServer() const { return ipServer_; }

 private:
  void StartReceive();
  void EndReceive(const std::error_code& error, std::size_t length);
  void EndSend(const std::error_code& error, std::size_t length);
  void Report(int state);

  asio::io_context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  std::thread ioThread_;
  asio::ip::udp::socket socket_;
  asio::ip::udp::endpoint ipServer_;
  asio::ip::udp::endpoint ipClient_;
  std::array<std::uint8_t, kBufferSize> tempBuffer_{};
  std::atomic<bool> isConnect_{false};
  std::atomic<bool> open_{false};
};

}  // namespace net
