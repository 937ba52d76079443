#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/foundation/mono_singleton.h"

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
  static constexpr const char* kTypeName = "ZoNetwork";

  struct Options {
    int connectTimeoutMs = 10000;
    int watchdogPeriodMs = 1000;
  };

  static constexpr int sendHeadLength = 4;
  static constexpr int headLength = 6;
  static constexpr std::size_t maxSendBody = 65535 - (sendHeadLength - 2);

  // Calls `result` on the main thread with 0 (connected) or 1 (failed). A previous connection
  // is closed first, quietly.
  void Connect(const std::string& ip, int port, std::function<void(int)> result);
  void Close();
  bool IsConnect() const;

  // Restarts the heartbeat (period `time` seconds, identifier `id`) and the silence watchdog.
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

 protected:
  void OnDestroy() override;

 private:
  void OnNetConnect(int code);
  void OnNetDisconnect(const std::weak_ptr<ZoSocket>& from);
  void OnFrame(std::vector<std::uint8_t>&& frame);
  void UpdateNet(std::stop_token stop, std::shared_ptr<ZoHeartbeat> heartBeat);

  std::atomic<int> connectTimeoutMs_{Options{}.connectTimeoutMs};
  std::atomic<int> watchdogPeriodMs_{Options{}.watchdogPeriodMs};

  std::shared_ptr<ZoTransfer> transfer;  // main thread; the socket's reader holds its own
  std::atomic<std::shared_ptr<ZoSocket>> socket;
  std::atomic<std::shared_ptr<ZoHeartbeat>> heartBeat;
  std::optional<std::jthread> runThread;  // main thread
  std::mutex watchdogLock_;
  std::condition_variable_any watchdogWake_;
};

}  // namespace net
