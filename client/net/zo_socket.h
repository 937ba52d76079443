#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/net/connection_state.h"

namespace net {

// One connection attempt and, once it succeeds, the connection. Each socket has one thread:
// it resolves and connects, reports the result, then completes this socket's reads and writes.
// Every socket operation runs on that thread, so it is the strand that keeps one frame's bytes
// from interleaving with another's.
class ZoSocket {
 public:
  using DisconnectHandler = std::function<void(ConnectionFailure why)>;
  // Returns false to stop reading until ResumeReceive.
  using ProcessMsg = std::function<bool(const std::uint8_t* bytes, int offset, int count)>;

  static constexpr std::size_t kReceiveBufferSize = 2048;

  explicit ZoSocket(int connectTimeoutMs = 10000);
  ~ZoSocket();
  ZoSocket(const ZoSocket&) = delete;
  ZoSocket& operator=(const ZoSocket&) = delete;

  // Starts the connect thread; `callback` gets 0 or 1 on that thread. An address that does not
  // resolve is logged and the callback is not called; nor is it for an attempt closed meanwhile.
  void Connect(const std::string& host, int port, std::function<void(int)> callback);

  // Set before the first read. `onSocDisconnect` runs on the I/O thread when the peer ends the
  // stream (an orderly close or a reset), a write fails or the bytes read cannot form a frame
  // (the processor throws); `delegateProcessMsg` gets each chunk read.
  void SetHandlers(DisconnectHandler onSocDisconnect, ProcessMsg delegateProcessMsg);

  // One read of up to 2048 bytes; its completion hands the bytes on and posts the next read.
  void ReceiveAsync();
  // Reads again after the processor asked to pause; nothing while reading goes on.
  void ResumeReceive();
  // Queues the whole buffer as one write; writes go out one after another in queue order.
  void SendAsync(std::vector<std::uint8_t> buffer);

  // Stops quietly: pending operations end without a loss notice, and the thread has ended when
  // Close returns.
  void Close();

  bool IsConnect() const;
  std::string endpointText() const;
  // Why the connect failed (refused or timed out), or none; set before the callback gets 1.
  ConnectionFailure connectFailure() const { return connectFailure_.load(); }
  // The attempt ended without a result: the address did not resolve or the socket would not open.
  bool gaveUp() const { return gaveUp_.load(); }

 private:
  void Run(std::string host, int port, std::function<void(int)> callback);
  void OnConnected(const std::error_code& error, const std::function<void(int)>& callback);
  void EndReceive(const std::error_code& error, std::size_t count);
  void WriteNext();
  void ShutDown();
  void NotifyLoss(ConnectionFailure why);
  void ReadNext();

  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  asio::steady_timer connectTimer_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  std::thread thread_;
  int connectTimeoutMs_;

  std::atomic<bool> connected_{false};
  std::atomic<bool> closing_{false};
  bool closed_ = false;  // I/O thread only
  asio::ip::tcp::endpoint endpoint_;
  std::atomic<bool> hasEndpoint_{false};
  std::atomic<ConnectionFailure> connectFailure_{ConnectionFailure::none};
  std::atomic<bool> gaveUp_{false};
  bool connectTimedOut_ = false;  // I/O thread only
  bool readPaused_ = false;       // I/O thread only

  DisconnectHandler onSocDisconnect_;  // I/O thread only
  ProcessMsg delegateProcessMsg_;      // I/O thread only
  std::array<std::uint8_t, kReceiveBufferSize> tempBuffer_{};
  std::deque<std::vector<std::uint8_t>> writeQueue_;  // I/O thread only
};

}  // namespace net
