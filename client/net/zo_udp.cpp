/*
 * Carries datagrams over one IPv4 socket, with an I/O thread that starts in the constructor.
 * Connect() fixes the server and binds, ReceiveAsync() starts a chain in which each good datagram
 * requests the next, and asynchronous sends are posted to the same thread. UDP has no connection,
 * so isConnect_ records whether a datagram has arrived since the last failure, and Report() fires
 * when that changes. Receive() and Send() do the same work on the caller's thread.
 */
#include "client/net/zo_udp.h"

#include <asio/post.hpp>
#include <future>

#include "engine/core/log.h"

namespace net {

ZoUdp::ZoUdp() : socket_(io_) {
  work_.emplace(asio::make_work_guard(io_));
  ioThread_ = std::thread([this] { io_.run(); });
}

ZoUdp::~ZoUdp() {
  Close();
  // Dropping the guard lets run() return once the queued handlers are done; otherwise the join
  // would wait for ever.
  work_.reset();
  if (ioThread_.joinable()) {
    if (ioThread_.get_id() == std::this_thread::get_id()) {
      ioThread_.detach();
    } else {
      ioThread_.join();
    }
  }
}

void ZoUdp::Connect(const std::string& host, int port) {
  std::error_code error;
  asio::ip::udp::resolver resolver(io_);
  auto results = resolver.resolve(asio::ip::udp::v4(), host, std::to_string(port), error);
  if (error || results.empty()) {
    engine::Log::Error("GetHostAddresses Error:{}", host);
    return;
  }
  ipServer_ = asio::ip::udp::endpoint(results.begin()->endpoint().address(), static_cast<std::uint16_t>(port));
  ipClient_ = asio::ip::udp::endpoint(asio::ip::address_v4::any(), 0);
  // The socket is only touched on the I/O thread once it is open.
  asio::post(io_, [this] {
    std::error_code e;
    if (socket_.is_open()) socket_.close(e);
    socket_.open(asio::ip::udp::v4(), e);
    if (!e) socket_.bind(ipClient_, e);
    if (e) {
      engine::Log::Error(">>>>>> udp bind error: {}", e.message());
      socket_.close(e);
      return;
    }
    open_ = true;
  });
  // Connect returns with the socket bound, as callers expect.
  std::promise<void> bound;
  auto done = bound.get_future();
  // Handlers run in posting order, so this one runs after the bind attempt. Call Connect() from
  // another thread than the I/O thread, which would otherwise wait here for itself.
  asio::post(io_, [&bound] { bound.set_value(); });
  done.wait();
}

void ZoUdp::ReceiveAsync() {
  asio::post(io_, [this] { StartReceive(); });
}

void ZoUdp::StartReceive() {
  if (!socket_.is_open()) return;
  // From here on ipClient_ receives the sender's address; Connect() sets it back to any address,
  // port 0, before it binds.
  socket_.async_receive_from(asio::buffer(tempBuffer_), ipClient_,
                             [this](const std::error_code& error, std::size_t length) { EndReceive(error, length); });
}

void ZoUdp::EndReceive(const std::error_code& error, std::size_t length) {
  if (error == asio::error::operation_aborted) return;  // our own Close
  if (error || length == 0) {
    // The callback runs before the flag changes, so isConnect() still gives the old value inside
    // it. No new receive is requested: after a loss, reading stops until ReceiveAsync() is called.
    if (isConnect_) Report(1);
    isConnect_ = false;
    engine::Log::Error(">>>>>> end receive get length 0. disconnect");
    return;
  }
  if (!isConnect_) Report(0);
  isConnect_ = true;
  // Hands on a copy, because the next receive writes into tempBuffer_.
  if (onSocBuffer) onSocBuffer(std::vector<std::uint8_t>(tempBuffer_.begin(), tempBuffer_.begin() + length));
  StartReceive();
}

void ZoUdp::SendAsync(std::vector<std::uint8_t> buffer) {
  // The completion handler holds this pointer too, which keeps the bytes alive until the send is
  // done.
  auto datagram = std::make_shared<std::vector<std::uint8_t>>(std::move(buffer));
  asio::post(io_, [this, datagram] {
    if (!socket_.is_open()) return;
    socket_.async_send_to(
        asio::buffer(*datagram), ipServer_,
        [this, datagram](const std::error_code& error, std::size_t length) { EndSend(error, length); });
  });
}

void ZoUdp::EndSend(const std::error_code& error, std::size_t length) {
  if (error == asio::error::operation_aborted) return;
  if (error || length == 0) {
    if (isConnect_) Report(1);
    isConnect_ = false;
  }
}

void ZoUdp::Close() {
  if (!ioThread_.joinable()) return;
  auto close = [this] {
    std::error_code e;
    socket_.close(e);
    open_ = false;
  };
  // On the I/O thread a wait for a posted handler would never end, so the socket is closed
  // directly.
  if (ioThread_.get_id() == std::this_thread::get_id()) {
    close();
    return;
  }
  std::promise<void> closed;
  auto done = closed.get_future();
  asio::post(io_, [&] {
    close();
    closed.set_value();
  });
  done.wait();
}

// Blocks until a datagram or an error comes, and calls back on the caller's thread. It shares
// tempBuffer_ and ipClient_ with the asynchronous receive, so the two must not run at the same
// time.
std::size_t ZoUdp::Receive() {
  std::error_code error;
  const std::size_t length = socket_.receive_from(asio::buffer(tempBuffer_), ipClient_, 0, error);
  if (error || length == 0) {
    if (error) engine::Log::Error(">>>>>> receive error: {}", error.message());
    if (isConnect_) Report(1);
    isConnect_ = false;
    engine::Log::Error(">>>>>> receive msg length 0");
    return 0;
  }
  if (!isConnect_) Report(0);
  isConnect_ = true;
  if (onSocBuffer) onSocBuffer(std::vector<std::uint8_t>(tempBuffer_.begin(), tempBuffer_.begin() + length));
  return length;
}

std::size_t ZoUdp::Send(const std::vector<std::uint8_t>& buffer) {
  std::error_code error;
  const std::size_t length = socket_.send_to(asio::buffer(buffer), ipServer_, 0, error);
  if (error || length == 0) {
    if (isConnect_) Report(1);
    isConnect_ = false;
    return 0;
  }
  return length;
}

std::uint16_t ZoUdp::localPort() const {
  std::error_code error;
  const auto endpoint = socket_.local_endpoint(error);
  return error ? 0 : endpoint.port();
}

void ZoUdp::Report(int state) {
  if (onSocState) onSocState(state);
}

}  // namespace net
