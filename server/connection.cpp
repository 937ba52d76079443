#include "server/connection.h"

#include <google/protobuf/message_lite.h>

#include <algorithm>
#include <atomic>

#include "server/protobuf_complaints.h"
#include "server/server_log.h"

namespace pawarena::server {
namespace {
// Shared by all connections in the process, so each one gets a different serial.
std::atomic<uint64_t> next_serial{1};
}

Connection::Connection(asio::ip::tcp::socket socket, Handlers handlers, std::chrono::milliseconds idle_limit,
                       UnsentLimits unsent, const game::Scheduler& clock)
    : socket_(std::move(socket)),
      idle_(socket_.get_executor()),
      over_limit_(socket_.get_executor()),
      handlers_(std::move(handlers)),
      idle_limit_(idle_limit),
      reader_([this](uint16_t id, std::string_view body) {
        if (!open_ || close_after_flush_ || Muted()) return;
        ProtobufComplaints complaints;
        handlers_.frame(shared_from_this(), id, body);
        if (!complaints.lines().empty() && !complained_) {
          complained_ = true;
          LogError("frame {} from {} ({}): {} (further ones from this connection are not logged)", id, peer_, account,
                   complaints.lines().front());
        }
      }),
      unsent_(unsent),
      clock_(clock),
      serial_(next_serial++) {
  std::error_code ec;
  auto endpoint = socket_.remote_endpoint(ec);
  address_ = ec ? "?" : endpoint.address().to_string();
  peer_ = ec ? "?" : address_ + ":" + std::to_string(endpoint.port());
  socket_.set_option(asio::ip::tcp::no_delay(true), ec);
}

// Separate from the constructor because Read needs shared_from_this, which works only once a
// shared pointer owns the object.
void Connection::Start() {
  ArmIdle();
  Read();
}

void Connection::set_idle_limit(std::chrono::milliseconds limit) {
  idle_limit_ = limit;
  ArmIdle();
}

void Connection::MuteFor(std::chrono::milliseconds span) { mute_until_ = clock_.Now() + span; }

bool Connection::Muted() const { return clock_.Now() < mute_until_; }

void Connection::ArmIdle() {
  if (!open_) return;
  // Setting a new expiry cancels the earlier wait, whose handler then returns on its error. Each
  // read thus pushes the deadline back.
  idle_.expires_after(idle_limit_);
  idle_.async_wait([weak = weak_from_this()](std::error_code ec) {
    auto self = weak.lock();
    if (ec || !self || !self->open_) return;
    LogInfo("closing silent connection {} ({})", self->peer_, self->account);
    self->Close();
  });
}

// Being exactly at a bound is still allowed.
bool Connection::OverLimit() const { return unsent_bytes_ > unsent_.bytes || queue_.size() > unsent_.frames; }

// Called whenever the queue changes: reading resumes below the bounds; above them a timer
// gives the client the grace to catch up.
void Connection::CheckLimit() {
  if (!open_) return;
  if (!OverLimit()) {
    if (over_limit_armed_) {
      over_limit_armed_ = false;
      over_limit_.cancel();
    }
    if (!reading_) Read();
    return;
  }
  // The grace runs from the first crossing; more frames do not extend it.
  if (over_limit_armed_) return;
  over_limit_armed_ = true;
  over_limit_.expires_after(unsent_.grace);
  over_limit_.async_wait([weak = weak_from_this()](std::error_code ec) {
    auto self = weak.lock();
    // The armed flag catches a handler that was already queued when the timer was cancelled.
    if (ec || !self || !self->open_ || !self->over_limit_armed_) return;
    LogError("closing {} ({}): {} bytes in {} frames not taken for {} ms", self->peer_, self->account,
             self->unsent_bytes_, self->queue_.size(), self->unsent_.grace.count());
    self->Close();
  });
}

void Connection::Read() {
  reading_ = true;
  socket_.async_read_some(asio::buffer(buffer_), [self = shared_from_this()](std::error_code ec, size_t n) {
    self->reading_ = false;
    if (!self->open_) return;
    if (ec || n == 0) {
      self->Close();
      return;
    }
    self->ArmIdle();
    if (const auto status = self->reader_.Feed(self->buffer_.data(), n); status != wire::FrameStatus::Ok) {
      LogError("malformed frame from {} ({}): {}, closing", self->peer_, self->account, wire::Describe(status));
      self->Close();
      return;
    }
    // The frame handlers may have closed the connection or queued too many replies. In the second
    // case CheckLimit starts the next read later.
    if (self->open_ && !self->OverLimit()) self->Read();
  });
}

void Connection::Send(uint16_t id, uint16_t code, const google::protobuf::MessageLite* body) {
  SendRaw(id, code, body ? body->SerializeAsString() : std::string());
}

void Connection::SendRaw(uint16_t id, uint16_t code, std::string_view body) {
  if (!open_ || Muted()) return;
  std::string frame;
  if (wire::EncodeServerFrame(id, code, body, frame) != wire::FrameStatus::Ok) {
    LogError("frame {} of {} bytes is too long, dropped", id, body.size());
    return;
  }
  unsent_bytes_ += frame.size();
  peak_unsent_bytes_ = std::max(peak_unsent_bytes_, unsent_bytes_);
  ++frames_sent_;
  queue_.push_back(std::move(frame));
  if (!writing_) WriteNext();
  if (OverLimit()) CheckLimit();
}

void Connection::WriteNext() {
  if (queue_.empty()) {
    writing_ = false;
    if (close_after_flush_) Close();
    return;
  }
  writing_ = true;
  // The write refers to the front frame's own memory, so the frame is popped only in the handler.
  asio::async_write(socket_, asio::buffer(queue_.front()), [self = shared_from_this()](std::error_code ec, size_t) {
    if (!self->open_) return;
    if (ec) {
      self->Close();
      return;
    }
    self->unsent_bytes_ -= self->queue_.front().size();
    self->queue_.pop_front();
    self->WriteNext();
    self->CheckLimit();
  });
}

// New incoming frames are ignored from here on; with a write running, WriteNext closes when the
// queue is empty.
void Connection::CloseAfterFlush() {
  close_after_flush_ = true;
  if (!writing_) Close();
}

void Connection::Close() {
  if (!open_) return;
  // Cleared first, so a nested Close and handlers that run later return early and the closed
  // handler is called once.
  open_ = false;
  std::error_code ec;
  idle_.cancel();
  over_limit_.cancel();
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
  socket_.close(ec);
  // The queue stays: a write in flight may still refer to its front until its handler runs.
  if (handlers_.closed) handlers_.closed(shared_from_this());
}

}  // namespace pawarena::server
