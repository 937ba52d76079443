/*
 * Runs one TCP connection on a thread of its own: Run() resolves, connects against a timer, then
 * stays in io_.run() to complete reads and writes until ShutDown() drops work_. Receive, send and
 * handler calls are posted to io_, so they run in call order between completions and the members
 * they touch need no lock. Reads form a chain through ReadNext() and EndReceive(), writes another
 * through WriteNext(). A loss is only reported: the socket and thread last until Close().
 */
#include "client/net/zo_socket.h"

#include <asio/post.hpp>
#include <asio/write.hpp>

#include <chrono>
#include <exception>
#include <utility>

#include "engine/core/log.h"

namespace net {
namespace {

std::string EndpointText(const asio::ip::tcp::endpoint& endpoint) {
  const auto address = endpoint.address();
  if (address.is_v6()) return "[" + address.to_string() + "]:" + std::to_string(endpoint.port());
  return address.to_string() + ":" + std::to_string(endpoint.port());
}

}  // namespace

ZoSocket::ZoSocket(int connectTimeoutMs) : socket_(io_), connectTimer_(io_), connectTimeoutMs_(connectTimeoutMs) {}

ZoSocket::~ZoSocket() { Close(); }

void ZoSocket::Connect(const std::string& host, int port, std::function<void(int)> callback) {
  if (thread_.joinable()) return;  // one attempt per socket
  thread_ = std::thread([this, host, port, callback = std::move(callback)]() mutable {
    Run(std::move(host), port, std::move(callback));
  });
}

void ZoSocket::Run(std::string host, int port, std::function<void(int)> callback) {
  asio::ip::tcp::resolver resolver(io_);
  std::error_code error;
  auto results = resolver.resolve(host, std::to_string(port), error);
  if (error || results.empty()) {
    // The reason is stored before gaveUp_, so a thread that sees gaveUp() also finds the reason
    // set.
    connectFailure_.store(ConnectionFailure::refused);
    gaveUp_.store(true);
    engine::Log::Error("GetHostAddresses Error:{}", host);
    return;
  }
  // resolve() blocks and Close() cannot interrupt it, so a close during the lookup is noticed
  // here.
  if (closing_.load()) return;
  endpoint_ = results.begin()->endpoint();
  // Set after endpoint_ is written: endpointText() reads endpoint_ from other threads once this
  // flag is true.
  hasEndpoint_.store(true);
  socket_.open(endpoint_.protocol(), error);
  if (error) {
    connectFailure_.store(ConnectionFailure::refused);
    gaveUp_.store(true);
    engine::Log::Error(">>>>>> {}", error.message());
    return;
  }

  // Without this guard run() would return as soon as no operation is pending, for example between
  // the connect and the first read.
  work_.emplace(io_.get_executor());
  connectTimer_.expires_after(std::chrono::milliseconds(connectTimeoutMs_));
  connectTimer_.async_wait([this](const std::error_code& timerError) {
    // Time is up: closing the socket ends the connect with an error.
    if (!timerError && !connected_.load()) {
      // Set before the close, because the aborted connect's handler reads it to tell a timeout
      // from a refusal.
      connectTimedOut_ = true;
      std::error_code ignored;
      socket_.close(ignored);
    }
  });
  socket_.async_connect(endpoint_, [this, callback = std::move(callback)](const std::error_code& connectError) {
    // A timer handler already queued escapes the cancel; its connected_ check then leaves a live
    // socket open.
    connectTimer_.cancel();
    OnConnected(connectError, callback);
  });
  io_.run();
}

void ZoSocket::OnConnected(const std::error_code& error, const std::function<void(int)>& callback) {
  if (closed_ || closing_.load()) return;  // closed while connecting: nobody waits for it
  // The connect can succeed just before the timer closes the socket, so the absence of an error
  // does not prove a usable connection.
  const bool ok = !error && socket_.is_open();
  const std::string where = EndpointText(endpoint_);
  try {
    if (ok) {
      connected_.store(true);
      callback(0);
      engine::Log::Info(">>>>>> connect succeed.{}", where);
    } else {
      connectFailure_.store(connectTimedOut_ ? ConnectionFailure::timedOut : ConnectionFailure::refused);
      callback(1);
      engine::Log::Error(">>>>>> connect failed,please retry.{}", where);
    }
  } catch (const std::exception& e) {
    engine::Log::Error(">>>>>> {}", e.what());
  }
  if (!ok) ShutDown();  // a failed attempt's socket is never used again
}

void ZoSocket::SetHandlers(DisconnectHandler onSocDisconnect, ProcessMsg delegateProcessMsg) {
  asio::post(io_, [this, d = std::move(onSocDisconnect), p = std::move(delegateProcessMsg)]() mutable {
    onSocDisconnect_ = std::move(d);
    delegateProcessMsg_ = std::move(p);
  });
}

void ZoSocket::ReceiveAsync() {
  asio::post(io_, [this] {
    if (closed_) return;
    ReadNext();
  });
}

void ZoSocket::ResumeReceive() {
  asio::post(io_, [this] {
    // Keeps one read outstanding, since two would share tempBuffer_. A resume called while the
    // processor is still returning false runs after EndReceive() has set readPaused_, so it is not
    // lost.
    if (closed_ || !readPaused_) return;
    readPaused_ = false;
    ReadNext();
  });
}

void ZoSocket::ReadNext() {
  socket_.async_read_some(asio::buffer(tempBuffer_),
                          [this](const std::error_code& error, std::size_t count) { EndReceive(error, count); });
}

void ZoSocket::EndReceive(const std::error_code& error, std::size_t count) {
  if (closed_) return;  // Close() came first: stop quietly
  if (error == asio::error::eof || (!error && count == 0)) {
    connected_.store(false);
    NotifyLoss(ConnectionFailure::closedByPeer);
    engine::Log::Error(">>>>>> end receive get length 0. disconnect");
    return;
  }
  if (error) {
    // A reset ends the stream as surely as a close does.
    connected_.store(false);
    engine::Log::Error(">>>>>> {}", error.message());
    NotifyLoss(ConnectionFailure::closedByPeer);
    return;
  }
  bool keepReading = true;
  try {
    if (delegateProcessMsg_) keepReading = delegateProcessMsg_(tempBuffer_.data(), 0, static_cast<int>(count));
  } catch (const std::exception& e) {
    // Nothing after bytes that cannot form a frame can be trusted: the connection ends here.
    connected_.store(false);
    engine::Log::Error(">>>>>> {}", e.what());
    NotifyLoss(ConnectionFailure::badFrame);
    return;
  }
  if (closed_) return;
  if (!keepReading) {
    readPaused_ = true;
    return;
  }
  ReadNext();
}

void ZoSocket::SendAsync(std::vector<std::uint8_t> buffer) {
  asio::post(io_, [this, buffer = std::move(buffer)]() mutable {
    if (closed_) return;
    writeQueue_.push_back(std::move(buffer));
    // The front buffer is the one in flight, so size 1 means nothing was being written. With A in
    // flight, B makes the size 2 and waits until A's completion pops A.
    if (writeQueue_.size() == 1) WriteNext();
  });
}

void ZoSocket::WriteNext() {
  asio::async_write(socket_, asio::buffer(writeQueue_.front()), [this](const std::error_code& error, std::size_t) {
    if (closed_) return;
    if (error) {
      connected_.store(false);
      writeQueue_.clear();
      NotifyLoss(ConnectionFailure::writeFailed);
      engine::Log::Error(">>>>>> send error:{}", error.message());
      return;
    }
    writeQueue_.pop_front();
    if (!writeQueue_.empty()) WriteNext();
  });
}

// May run more than once for a connection, as a failed read and a failed write each report.
void ZoSocket::NotifyLoss(ConnectionFailure why) {
  if (onSocDisconnect_) onSocDisconnect_(why);
}

// Can run twice in one Close(), so each step tolerates repetition. closed_ is set first, so
// handlers aborted by the close return without a loss notice.
void ZoSocket::ShutDown() {
  closed_ = true;
  connected_.store(false);
  connectTimer_.cancel();
  std::error_code ignored;
  if (socket_.is_open()) {
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }
  writeQueue_.clear();
  work_.reset();
}

void ZoSocket::Close() {
  closing_.store(true);
  connected_.store(false);
  // If Run() returned early, nothing runs this handler; the direct call at the end then does the
  // work.
  asio::post(io_, [this] { ShutDown(); });
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
      return;
    }
    thread_.join();
  }
  // The thread has ended, so nothing else touches the socket now.
  ShutDown();
}

// closing_ masks a connect that sets connected_ just after Close() cleared it.
bool ZoSocket::IsConnect() const { return connected_.load() && !closing_.load(); }

std::string ZoSocket::endpointText() const { return hasEndpoint_.load() ? EndpointText(endpoint_) : std::string(); }

}  // namespace net
