#include "client/net/zo_network.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <utility>

#include "client/foundation/event_system.h"
#include "client/foundation/loom.h"
#include "client/net/frame_error.h"
#include "client/net/network_bridge.h"
#include "client/net/thread_scheduler.h"
#include "client/net/zo_heartbeat.h"
#include "client/net/zo_socket.h"
#include "client/net/zo_transfer.h"
#include "engine/core/log.h"
#include "wire/frame_codec.h"

namespace net {
namespace {

std::string LocalClock() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof(text), "%H:%M:%S", &local);
  return text;
}

}  // namespace

std::vector<std::uint8_t> ZoNetwork::ProcessSendMsg(std::uint32_t id, const std::uint8_t* body, std::size_t size) {
  if (!body) size = 0;
  std::vector<std::uint8_t> frame;
  if (wire::EncodeClientFrame(static_cast<std::uint16_t>(id), {body, size}, frame) != wire::FrameStatus::Ok) {
    throw std::overflow_error("frame body of " + std::to_string(size) + " bytes does not fit a 16-bit length");
  }
  engine::Log::Write(
      engine::LogLevel::Info, "NET",
      fmt::format(">>>>>> 发送网络消息:id= {:08x}, length= {}, time= {}", id, frame.size(), LocalClock()));
  return frame;
}

std::optional<ReceivedFrame> ZoNetwork::ProcessReceivedMessage(const std::vector<std::uint8_t>& frame) {
  wire::ServerFrame decoded;
  const wire::FrameStatus status = wire::DecodeServerFrame(frame, decoded);
  if (status == wire::FrameStatus::ShortLength && frame.size() < static_cast<std::size_t>(headLength)) {
    throw FrameError("frame of " + std::to_string(frame.size()) + " bytes is shorter than its 6-byte header");
  }
  if (status != wire::FrameStatus::Ok) return std::nullopt;
  ReceivedFrame parsed;
  parsed.id = decoded.id;
  parsed.code = decoded.code;
  parsed.body.assign(decoded.body.begin(), decoded.body.end());
  return parsed;
}

void ZoNetwork::SetOptions(const Options& options) {
  connectTimeoutMs_.store(options.connectTimeoutMs);
  watchdogPeriodMs_.store(options.watchdogPeriodMs);
  stallLimitMs_.store(options.stallLimitMs);
  maxQueuedFrames_.store(options.maxQueuedFrames);
  maxQueuedBytes_.store(options.maxQueuedBytes);
  drainBudgetMs_.store(options.drainBudgetMs);
}

ZoNetwork::Options ZoNetwork::options() const {
  return {connectTimeoutMs_.load(), watchdogPeriodMs_.load(), stallLimitMs_.load(),
          maxQueuedFrames_.load(),  maxQueuedBytes_.load(),   drainBudgetMs_.load()};
}

void ZoNetwork::SetScheduler(std::shared_ptr<NetScheduler> scheduler) { scheduler_ = std::move(scheduler); }

std::shared_ptr<NetScheduler> ZoNetwork::scheduler() {
  if (!scheduler_) scheduler_ = std::make_shared<ThreadScheduler>();
  return scheduler_;
}

ConnectionState ZoNetwork::state() const {
  std::lock_guard lock(stateLock_);
  if (state_ == ConnectionState::connecting) {
    // An address that does not resolve ends the attempt without a result.
    auto current = socket.load();
    if (current && current->gaveUp()) return ConnectionState::closed;
  }
  return state_;
}

ConnectionFailure ZoNetwork::lastFailure() const {
  std::lock_guard lock(stateLock_);
  if (state_ == ConnectionState::connecting) {
    auto current = socket.load();
    if (current && current->gaveUp()) return current->connectFailure();
  }
  return failure_;
}

void ZoNetwork::SetState(ConnectionState state) {
  std::lock_guard lock(stateLock_);
  state_ = state;
}

void ZoNetwork::Connect(const std::string& ip, int port, std::function<void(int)> result) {
  // The old socket would otherwise live on, and its end would be taken for the loss of the new one.
  StopHeart();
  StopWatchdog();
  if (auto previous = socket.exchange(nullptr)) previous->Close();
  DropReceived();

  auto attempt = std::make_shared<ZoSocket>(connectTimeoutMs_.load());
  {
    std::lock_guard lock(stateLock_);
    state_ = ConnectionState::connecting;
    failure_ = ConnectionFailure::none;
  }
  socket.store(attempt);
  std::weak_ptr<ZoSocket> weak = attempt;
  attempt->Connect(ip, port, [weak, result = std::move(result)](int code) {
    foundation::Loom::In([weak, result, code] {
      if (!HasInstance()) return;
      ZoNetwork* self = Instance();
      auto current = self->socket.load();
      if (!current || current != weak.lock()) return;  // a later Connect or Close replaced it
      self->OnNetConnect(code);
      if (result) result(code);
    });
  });
}

void ZoNetwork::OnNetConnect(int code) {
  auto current = socket.load();
  if (code != 0) {
    {
      std::lock_guard lock(stateLock_);
      failure_ = current ? current->connectFailure() : ConnectionFailure::refused;
      if (failure_ == ConnectionFailure::none) failure_ = ConnectionFailure::refused;
    }
    Close();
    return;
  }
  if (!current) return;
  SetState(ConnectionState::connected);
  transfer = std::make_shared<ZoTransfer>([this](std::vector<std::uint8_t>&& frame) { OnFrame(std::move(frame)); });
  std::weak_ptr<ZoSocket> weak = current;
  auto clock = scheduler();
  lastBytesMs_.store(clock->Now().count());
  frameBegun_.store(false);
  current->SetHandlers([this, weak](ConnectionFailure why) { OnNetDisconnect(weak, why); },
                       [this, weak, clock, reader = transfer](const std::uint8_t* bytes, int offset, int count) {
                         lastBytesMs_.store(clock->Now().count());
                         reader->ProcessBytes(bytes, offset, offset + count);
                         frameBegun_.store(reader->pendingBytes() > 0);
                         return KeepReading(weak);
                       });
  current->ReceiveAsync();
  StartWatchdog(weak);
}

void ZoNetwork::OnFrame(std::vector<std::uint8_t>&& frame) {
  auto parsed = ProcessReceivedMessage(frame);
  if (!parsed) return;
  if (auto beat = heartBeat.load()) beat->ResetTimeout();
  bool post = false;
  {
    std::lock_guard lock(inbox_.lock);
    inbox_.bytes += parsed->body.size() + headLength;
    inbox_.frames.push_back(std::move(*parsed));
    post = !std::exchange(inbox_.drainPosted, true);
  }
  if (post) {
    foundation::Loom::In([] {
      if (HasInstance()) Instance()->DispatchReceived(false);
    });
  }
}

bool ZoNetwork::KeepReading(const std::weak_ptr<ZoSocket>& reader) {
  std::lock_guard lock(inbox_.lock);
  if (inbox_.frames.size() <= maxQueuedFrames_.load() && inbox_.bytes <= maxQueuedBytes_.load()) return true;
  // The kernel's window now slows the sender until the main thread has caught up.
  inbox_.paused = true;
  inbox_.pausedSocket = reader;
  return false;
}

void ZoNetwork::DispatchReceived(bool all) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(drainBudgetMs_.load());
  auto postNext = [] {
    foundation::Loom::Next([] {
      if (HasInstance()) Instance()->DispatchReceived(false);
    });
  };
  while (true) {
    ReceivedFrame frame;
    std::shared_ptr<ZoSocket> resume;
    {
      std::lock_guard lock(inbox_.lock);
      if (inbox_.frames.empty()) {
        inbox_.drainPosted = false;
        return;
      }
      frame = std::move(inbox_.frames.front());
      inbox_.frames.pop_front();
      inbox_.bytes -= frame.body.size() + headLength;
      if (inbox_.paused && inbox_.frames.size() <= maxQueuedFrames_.load() / 2 &&
          inbox_.bytes <= maxQueuedBytes_.load() / 2) {
        inbox_.paused = false;
        resume = inbox_.pausedSocket.lock();
      }
    }
    if (resume) resume->ResumeReceive();
    try {
      NetworkBridge::Receive(frame.id, frame.code, frame.body);
    } catch (...) {
      // The dispatcher logs the handler's error; the frames behind it still get their turn.
      postNext();
      throw;
    }
    if (!all && Clock::now() >= end) {
      postNext();
      return;
    }
  }
}

std::size_t ZoNetwork::queuedFrames() const {
  std::lock_guard lock(inbox_.lock);
  return inbox_.frames.size();
}

std::size_t ZoNetwork::queuedBytes() const {
  std::lock_guard lock(inbox_.lock);
  return inbox_.bytes;
}

bool ZoNetwork::readingPaused() const {
  std::lock_guard lock(inbox_.lock);
  return inbox_.paused;
}

void ZoNetwork::Close() {
  StopHeart();
  StopWatchdog();
  if (auto current = socket.exchange(nullptr)) {
    current->Close();
    SetState(ConnectionState::closed);
  }
  DropReceived();
}

void ZoNetwork::DropReceived() {
  // What a connection given up had still queued would reach the handlers as if it were current:
  // an S2C_ENTER_GAME on a connection that is gone would log the player in a second time.
  std::lock_guard lock(inbox_.lock);
  inbox_.frames.clear();
  inbox_.bytes = 0;
  inbox_.paused = false;
  inbox_.pausedSocket.reset();
}

bool ZoNetwork::IsConnect() const {
  auto current = socket.load();
  return current && current->IsConnect();
}

void ZoNetwork::SendMsg(std::uint32_t id, const std::string& msg) {
  SendMsg(id, std::vector<std::uint8_t>(msg.begin(), msg.end()));
}

void ZoNetwork::SendMsg(std::uint32_t id, const std::vector<std::uint8_t>& bytes) {
  auto current = socket.load();
  if (!current || !current->IsConnect()) return;
  current->SendAsync(ProcessSendMsg(id, bytes));
}

void ZoNetwork::StartHeart(int time, std::uint32_t id) {
  // A second S2C_ENTER_GAME must not leave a first heartbeat running.
  StopHeart();
  auto beat = std::make_shared<ZoHeartbeat>(
      time, id, [this](std::uint32_t beatId) { SendMsg(beatId, std::string()); }, scheduler());
  heartBeat.store(beat);
  beat->Start();
  {
    std::lock_guard lock(stateLock_);
    if (state_ == ConnectionState::connected) state_ = ConnectionState::alive;
  }
  // Started with the connection; a heartbeat on a connection without one (a test) gets it now.
  if (!runThread && socket.load()) StartWatchdog(socket.load());
}

void ZoNetwork::StopHeart() {
  if (auto beat = heartBeat.exchange(nullptr)) beat->Stop();
}

void ZoNetwork::StartWatchdog(const std::weak_ptr<ZoSocket>& watched) {
  StopWatchdog();
  watchdogReported_.store(false);
  // The checks fall halfway between heartbeats: at a whole period after a heartbeat its answer
  // could not have arrived yet, and a live server that only answers heartbeats would be taken for
  // a silent one whenever it answers faster than the watchdog wakes up.
  const std::chrono::milliseconds period(watchdogPeriodMs_.load());
  runThread = scheduler()->Every(period / 2, period, [this, watched] { CheckConnection(watched); });
}

void ZoNetwork::StopWatchdog() {
  if (runThread) scheduler()->Cancel(std::exchange(runThread, 0));
}

void ZoNetwork::CheckConnection(const std::weak_ptr<ZoSocket>& watched) {
  if (watchdogReported_.load()) return;
  auto current = watched.lock();
  ConnectionFailure why = ConnectionFailure::none;
  if (!current || !current->IsConnect()) {
    // The socket reports its own end; this only catches one that ended without a word.
    if (state() == ConnectionState::lost) return;
    why = ConnectionFailure::closedByPeer;
  } else if (auto beat = heartBeat.load(); beat && !beat->Check()) {
    why = ConnectionFailure::silent;
  } else {
    const std::int64_t limit = beat ? std::int64_t{beat->interval} * 1000 : std::int64_t{stallLimitMs_.load()};
    if (frameBegun_.load() && scheduler_->Now().count() - lastBytesMs_.load() > limit) why = ConnectionFailure::silent;
  }
  if (why == ConnectionFailure::none) return;
  watchdogReported_.store(true);
  engine::Log::Error("网络连接断开");
  OnNetDisconnect(watched, why);
}

void ZoNetwork::OnNetDisconnect(const std::weak_ptr<ZoSocket>& from, ConnectionFailure why) {
  {
    std::lock_guard lock(stateLock_);
    auto origin = from.lock();
    if (origin && origin == socket.load() && state_ != ConnectionState::lost && state_ != ConnectionState::closed) {
      state_ = ConnectionState::lost;
      failure_ = why;
    }
  }
  engine::Log::Info("{}", kDisconnectEvent);
  foundation::Loom::In([from] {
    if (!HasInstance()) return;
    ZoNetwork* self = Instance();
    auto current = self->socket.load();
    if (!current || current != from.lock()) return;  // the notice of a connection already replaced or closed
    // What arrived before the loss is handled before it: a last word of the server (an error
    // code) may decide what the loss means.
    self->DispatchReceived(true);
    if (self->socket.load() != current) return;  // a handler closed or replaced the connection
    self->Close();
    engine::Log::Info("打开页面");
    // The page manager opens "ui.reconnect" here.
    foundation::EventSystem::Dispatch(kDisconnectEvent);
  });
}

void ZoNetwork::OnDestroy() {
  MonoSingleton::OnDestroy();
  Close();
}

}  // namespace net
