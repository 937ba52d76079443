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
  engine::Log::Write(engine::LogLevel::Info, "NET",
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
}

ZoNetwork::Options ZoNetwork::options() const { return {connectTimeoutMs_.load(), watchdogPeriodMs_.load()}; }

void ZoNetwork::Connect(const std::string& ip, int port, std::function<void(int)> result) {
  // The old socket would otherwise live on, and its end would be taken for the loss of the new one.
  if (auto previous = socket.exchange(nullptr)) previous->Close();

  auto attempt = std::make_shared<ZoSocket>(connectTimeoutMs_.load());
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
  if (code != 0) {
    Close();
    return;
  }
  auto current = socket.load();
  if (!current) return;
  transfer = std::make_shared<ZoTransfer>([this](std::vector<std::uint8_t>&& frame) { OnFrame(std::move(frame)); });
  std::weak_ptr<ZoSocket> weak = current;
  current->SetHandlers([this, weak] { OnNetDisconnect(weak); },
                       [reader = transfer](const std::uint8_t* bytes, int offset, int count) {
                         reader->ProcessBytes(bytes, offset, offset + count);
                       });
  current->ReceiveAsync();
}

void ZoNetwork::OnFrame(std::vector<std::uint8_t>&& frame) {
  auto parsed = ProcessReceivedMessage(frame);
  if (!parsed) return;
  if (auto beat = heartBeat.load()) beat->ResetTimeout();
  foundation::Loom::In([received = std::move(*parsed)] {
    NetworkBridge::Receive(received.id, received.code, received.body);
  });
}

void ZoNetwork::Close() {
  StopHeart();
  if (auto current = socket.exchange(nullptr)) current->Close();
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
  // A second S2C_ENTER_GAME must not leave a first heartbeat and watchdog running.
  StopHeart();
  auto beat = std::make_shared<ZoHeartbeat>(time, id, [this](std::uint32_t beatId) { SendMsg(beatId, std::string()); });
  heartBeat.store(beat);
  beat->Start();
  runThread.emplace([this, beat](std::stop_token stop) { UpdateNet(stop, beat); });
}

void ZoNetwork::StopHeart() {
  if (auto beat = heartBeat.exchange(nullptr)) beat->Stop();
  if (runThread) {
    runThread->request_stop();
    runThread->join();
    runThread.reset();
  }
}

void ZoNetwork::UpdateNet(std::stop_token stop, std::shared_ptr<ZoHeartbeat> beat) {
  // The checks fall halfway between heartbeats: at a whole period after a heartbeat its answer
  // could not have arrived yet, and a live server that only answers heartbeats would be taken for
  // a silent one whenever it answers faster than this thread wakes up.
  const auto period = std::chrono::milliseconds(watchdogPeriodMs_.load());
  auto next = std::chrono::steady_clock::now() + period / 2;
  std::unique_lock lock(watchdogLock_);
  while (IsConnect() && beat->Check()) {
    if (watchdogWake_.wait_until(lock, stop, next, [] { return false; }) || stop.stop_requested()) return;
    next += period;
  }
  lock.unlock();
  engine::Log::Error("网络连接断开");
  OnNetDisconnect(socket.load());
}

void ZoNetwork::OnNetDisconnect(const std::weak_ptr<ZoSocket>& from) {
  engine::Log::Info("NETWORK_DISCONNECT");
  foundation::Loom::In([from] {
    if (!HasInstance()) return;
    ZoNetwork* self = Instance();
    auto current = self->socket.load();
    if (current && current != from.lock()) return;  // the notice of a connection already replaced
    self->Close();
    engine::Log::Info("打开页面");
    // The page manager opens "ui.reconnect" here.
    foundation::EventSystem::Dispatch("NETWORK_DISCONNECT");
  });
}

void ZoNetwork::OnDestroy() {
  MonoSingleton::OnDestroy();
  Close();
}

}  // namespace net
