#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/foundation/mono_singleton.h"
#include "client/net/connection_state.h"
#include "client/net/net_scheduler.h"
#include "client/net/shared_slot.h"

namespace net {

class ZoHeartbeat;
class ZoSocket;
class ZoTransfer;

// One incoming frame taken apart.
struct ReceivedFrame {
  std::uint32_t id = 0;
  int code = 0;
  std::vector<std::uint8_t> body;
};

// The one connection to the game server. Results, frames and the loss notice reach the main
// thread through Loom.
class ZoNetwork : public foundation::MonoSingleton<ZoNetwork> {
 public:
  // Raised on the main thread once a lost connection's socket is closed (the reconnect overlay's cue).
  static constexpr const char* kDisconnectEvent = "NETWORK_DISCONNECT";
  static constexpr const char* kTypeName = "ZoNetwork";

  struct Options {
    int connectTimeoutMs = 10000;
    int watchdogPeriodMs = 1000;
    // How long a begun frame may wait for its next byte, while no heartbeat sets the limit.
    int stallLimitMs = 10000;
    // Reading stops while more than this waits for the main thread, and goes on at half of it.
    std::size_t maxQueuedFrames = 4096;
    std::size_t maxQueuedBytes = 4 * 1024 * 1024;
    // The main thread's share of a frame for handing received frames to their handlers; at
    // least one frame is handed over per drain.
    int drainBudgetMs = 8;
  };

  static constexpr int sendHeadLength = 4;
  static constexpr int headLength = 6;
  static constexpr std::size_t kMaxSendBody = 65535 - (sendHeadLength - 2);

  // Calls `result` on the main thread with 0 (connected) or 1 (failed). A previous connection
  // is closed first, quietly. Closing drops the frames received and not handed on yet.
  void Connect(const std::string& ip, int port, std::function<void(int)> result);
  void Close();
  bool IsConnect() const;

  ConnectionState state() const;
  // Why the last attempt or connection ended; none until one fails, and again at each Connect.
  ConnectionFailure lastFailure() const;

  // Restarts the heartbeat (period `time` seconds, identifier `id`); the watchdog then also
  // reports a silence of more than `time` seconds.
  void StartHeart(int time, std::uint32_t id);
  void StopHeart();

  // Dropped silently unless connected.
  void SendMsg(std::uint32_t id, const std::string& msg);
  void SendMsg(std::uint32_t id, const std::vector<std::uint8_t>& bytes);

  // The client-to-server frame: 16-bit big-endian length of what follows it, 16-bit
  // little-endian identifier, body. Throws std::overflow_error for a body over 65533 bytes.
  static std::vector<std::uint8_t> ProcessSendMsg(std::uint32_t id, const std::uint8_t* body, std::size_t size);
  static std::vector<std::uint8_t> ProcessSendMsg(std::uint32_t id, const std::vector<std::uint8_t>& body) {
    return ProcessSendMsg(id, body.data(), body.size());
  }
  // A server-to-client frame (16-bit little-endian total length, identifier and code, body).
  // None when the length does not match the frame; throws FrameError below the 6-byte header.
  static std::optional<ReceivedFrame> ProcessReceivedMessage(const std::vector<std::uint8_t>& frame);

  void SetOptions(const Options& options);
  Options options() const;
  // Timers and clock of the heartbeat, the watchdog and whoever else asks (the login's
  // time-out); set while nothing is connected.
  void SetScheduler(std::shared_ptr<NetScheduler> scheduler);
  std::shared_ptr<NetScheduler> scheduler();

  // Frames received and not handed to their handlers yet, and whether reading waits for them.
  std::size_t queuedFrames() const;
  std::size_t queuedBytes() const;
  bool readingPaused() const;

 protected:
  void OnDestroy() override;

 private:
  struct Inbox {
    mutable std::mutex lock;
    std::deque<ReceivedFrame> frames;
    std::size_t bytes = 0;
    bool drainPosted = false;
    bool paused = false;
    std::weak_ptr<ZoSocket> pausedSocket;
  };

  void OnNetConnect(int code);
  void OnNetDisconnect(const std::weak_ptr<ZoSocket>& from, ConnectionFailure why);
  void OnFrame(std::vector<std::uint8_t>&& frame);
  bool KeepReading(const std::weak_ptr<ZoSocket>& reader);
  // Hands queued frames to their handlers, all of them or as many as the budget allows.
  void DispatchReceived(bool all);
  void DropReceived();
  void StartWatchdog(const std::weak_ptr<ZoSocket>& watched);
  void StopWatchdog();
  void CheckConnection(const std::weak_ptr<ZoSocket>& watched);
  void SetState(ConnectionState state);

  std::atomic<int> connectTimeoutMs_{Options{}.connectTimeoutMs};
  std::atomic<int> watchdogPeriodMs_{Options{}.watchdogPeriodMs};
  std::atomic<int> stallLimitMs_{Options{}.stallLimitMs};
  std::atomic<std::size_t> maxQueuedFrames_{Options{}.maxQueuedFrames};
  std::atomic<std::size_t> maxQueuedBytes_{Options{}.maxQueuedBytes};
  std::atomic<int> drainBudgetMs_{Options{}.drainBudgetMs};

  std::shared_ptr<NetScheduler> scheduler_;  // main thread; users hold their own reference
  std::shared_ptr<ZoTransfer> transfer;      // main thread; the socket's reader holds its own
  SharedSlot<ZoSocket> socket;
  SharedSlot<ZoHeartbeat> heartBeat;
  NetScheduler::TaskId runThread = 0;  // the watchdog; main thread
  std::atomic<bool> watchdogReported_{false};
  // The stall clock: when bytes last arrived and whether they left a frame unfinished.
  std::atomic<std::int64_t> lastBytesMs_{0};
  std::atomic<bool> frameBegun_{false};

  mutable std::mutex stateLock_;
  ConnectionState state_ = ConnectionState::none;
  ConnectionFailure failure_ = ConnectionFailure::none;

  Inbox inbox_;
};

}  // namespace net
