#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/foundation/mono_singleton.h"
#include "client/net/kcp.h"
#include "client/net/zo_udp.h"

namespace net {

// One KCP conversation over a ZoUdp socket, clocked every frame. Nothing in the game starts
// it; the stream connection carries the game.
//
// One lock guards the conversation: the main thread's calls (set-up, sends, the clock) and
// the input step on the socket's I/O thread never overlap inside the library.
class ZoKcp : public foundation::MonoSingleton<ZoKcp> {
 public:
  static constexpr const char* kTypeName = "ZoKcp";
  static constexpr int kMaxWaitingSegments = 512;
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // The KCP clock: whole milliseconds since `utc`, kept to their low 32 bits.
  static std::uint32_t ClockMs(std::chrono::system_clock::time_point now);

  void SetKcp(std::uint32_t id);
  void SetNodelay(int nodelay, int interval, int resend, int nc);
  void SetWndsize(int sndwnd, int rcvwnd);
  void SetMtu(int mtu);
  void SetNetState(std::function<void(int)> callback);
  void Connect(const std::string& ip, int port);
  void SendMsg(const std::vector<std::uint8_t>& bytes);
  void SendMsg(const std::string& msg);
  void SendRaw(const std::vector<std::uint8_t>& bytes);
  void Close();

  // The input step for one datagram. Returns the whole messages it read; nothing else
  // receives them yet.
  std::vector<std::vector<std::uint8_t>> ProcessReceivedMessage(const std::vector<std::uint8_t>& datagram);

  static int KcpOutput(const char* buffer, int length, KcpConversation* kcp, void* user);

  // Where the clock reads the time; the system clock unless a test sets another.
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  static inline const std::chrono::system_clock::time_point utc{};
  std::function<void(int)> netState;
  std::unique_ptr<ZoUdp> socket;
  KcpHandle ptrKcp = nullptr;

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  std::mutex lock_;
  Clock clock_ = [] { return std::chrono::system_clock::now(); };
};

}  // namespace net
