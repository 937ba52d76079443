#pragma once

#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "server/game/scheduler.h"
#include "wire/client_frame_reader.h"

namespace google::protobuf {
class MessageLite;
}

namespace pawarena::server {

// What a connection may have queued and not yet written. Past either bound the connection stops
// reading (its requests are what fills the queue); still past it after the grace, it is closed.
struct UnsentLimits {
  size_t bytes = 1 << 20;
  size_t frames = 8192;
  std::chrono::milliseconds grace{5'000};
};

// One client's TCP connection on the game thread: reads the client's frames, writes the
// server's frames one at a time in order, and closes itself after a stretch of silence.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  struct Handlers {
    std::function<void(const std::shared_ptr<Connection>&, uint16_t id, std::string_view body)> frame;
    std::function<void(const std::shared_ptr<Connection>&)> closed;
  };

  // `clock` (the server's scheduler) times a mute; it outlives the connection.
  Connection(asio::ip::tcp::socket socket, Handlers handlers, std::chrono::milliseconds idle_limit, UnsentLimits unsent,
             const game::Scheduler& clock);

  void Start();
  // Queues a frame; a body too long to frame is dropped with a log line.
  void Send(uint16_t id, uint16_t code, const google::protobuf::MessageLite* body);
  void SendRaw(uint16_t id, uint16_t code, std::string_view body);
  // Closes after the queued frames have gone out; frames read meanwhile are discarded.
  void CloseAfterFlush();
  void Close();

  void set_idle_limit(std::chrono::milliseconds limit);
  // Nothing is read or written for `span` of the clock's time; frames meanwhile are discarded.
  void MuteFor(std::chrono::milliseconds span);
  bool open() const { return open_; }
  uint64_t serial() const { return serial_; }
  std::string peer() const { return peer_; }
  std::string address() const { return address_; }
  size_t unsent_bytes() const { return unsent_bytes_; }
  // The most bytes that were queued and not yet written at once, and the frames queued in all.
  size_t peak_unsent_bytes() const { return peak_unsent_bytes_; }
  uint64_t frames_sent() const { return frames_sent_; }
  asio::ip::tcp::socket& socket() { return socket_; }

  // Set by the server once the login is accepted.
  std::string account;

 private:
  void Read();
  void WriteNext();
  void ArmIdle();
  bool Muted() const;
  bool OverLimit() const;
  void CheckLimit();

  asio::ip::tcp::socket socket_;
  asio::steady_timer idle_;
  asio::steady_timer over_limit_;
  Handlers handlers_;
  std::chrono::milliseconds idle_limit_;
  wire::ClientFrameReader reader_;
  std::array<uint8_t, 4096> buffer_{};
  std::deque<std::string> queue_;
  UnsentLimits unsent_;
  size_t unsent_bytes_ = 0;
  size_t peak_unsent_bytes_ = 0;
  uint64_t frames_sent_ = 0;
  bool reading_ = false;
  bool over_limit_armed_ = false;
  bool writing_ = false;
  bool open_ = true;
  bool close_after_flush_ = false;
  bool complained_ = false;
  const game::Scheduler& clock_;
  std::chrono::milliseconds mute_until_{0};
  uint64_t serial_;
  std::string peer_;
  std::string address_;
};

}  // namespace pawarena::server
