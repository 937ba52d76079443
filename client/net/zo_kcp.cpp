/*
 * Runs the KCP library over a UDP socket. SendMsg queues a message, Update clocks the library each
 * frame, and the library hands its finished segments to KcpOutput, which puts them on the socket.
 * Incoming datagrams go through ProcessReceivedMessage, which feeds them in and reads the whole
 * messages out. SetKcp has to come before sends and settings: without a conversation they only log
 * the library's KcpError.
 */
#include "client/net/zo_kcp.h"

#include <cmath>

#include "engine/core/log.h"

namespace net {

std::uint32_t ZoKcp::ClockMs(std::chrono::system_clock::time_point now) {
  const std::chrono::duration<double, std::milli> sinceEpoch = now - utc;
  // Rounds to the nearest millisecond, so 1.6 gives 2, then keeps the value modulo 2^32:
  // 4294967301 becomes 5.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::llround(sinceEpoch.count())));
}

void ZoKcp::SetKcp(std::uint32_t id) {
  std::lock_guard guard(lock_);
  try {
    // The pointer is cleared before the new one is made, so a KcpCreate that throws leaves null
    // and not a released handle.
    if (ptrKcp) Kcp::KcpRelease(std::exchange(ptrKcp, nullptr));  // a second call replaces it
    ptrKcp = Kcp::KcpCreate(id, id);
    Kcp::KcpSetoutput(ptrKcp, &ZoKcp::KcpOutput);
    // In KCP's order: no-delay on, a 10 ms internal clock, fast resend after one skipped
    // acknowledgement, congestion window off.
    Kcp::KcpNodelay(ptrKcp, 1, 10, 1, 1);
    Kcp::KcpWndsize(ptrKcp, 32, 32);
    // KCP's header takes 24 of these bytes, which leaves 446 for the payload of a segment.
    Kcp::KcpSetmtu(ptrKcp, 470);
  } catch (const KcpError& e) {
    engine::Log::Error("{}", e.what());
  }
}

void ZoKcp::SetNodelay(int nodelay, int interval, int resend, int nc) {
  std::lock_guard guard(lock_);
  try {
    Kcp::KcpNodelay(ptrKcp, nodelay, interval, resend, nc);
  } catch (const KcpError& e) {
    engine::Log::Error("{}", e.what());
  }
}

void ZoKcp::SetWndsize(int sndwnd, int rcvwnd) {
  std::lock_guard guard(lock_);
  try {
    Kcp::KcpWndsize(ptrKcp, sndwnd, rcvwnd);
  } catch (const KcpError& e) {
    engine::Log::Error("{}", e.what());
  }
}

void ZoKcp::SetMtu(int mtu) {
  std::lock_guard guard(lock_);
  try {
    Kcp::KcpSetmtu(ptrKcp, mtu);
  } catch (const KcpError& e) {
    engine::Log::Error("{}", e.what());
  }
}

void ZoKcp::SetNetState(std::function<void(int)> callback) { netState = std::move(callback); }

void ZoKcp::Connect(const std::string& ip, int port) {
  if (socket) socket->Close();
  socket = std::make_unique<ZoUdp>();
  socket->onSocBuffer = [this](std::vector<std::uint8_t> datagram) { ProcessReceivedMessage(datagram); };
  // The socket gets the callback held at this moment, so SetNetState has to come before Connect.
  socket->onSocState = netState;
  socket->Connect(ip, port);
}

void ZoKcp::SendMsg(const std::vector<std::uint8_t>& bytes) {
  bool full = false;
  {
    std::lock_guard guard(lock_);
    try {
      // The test comes before the send: with 512 waiting, one more message still goes in, and the
      // next is refused.
      if (Kcp::KcpWaitsnd(ptrKcp) <= kMaxWaitingSegments) {
        Kcp::KcpSend(ptrKcp, bytes, static_cast<int>(bytes.size()));
      } else {
        full = true;
      }
    } catch (const KcpError& e) {
      engine::Log::Error("{}", e.what());
    }
  }
  // Reported outside the lock: the callback may call back in.
  if (full && netState) netState(1);
}

void ZoKcp::SendMsg(const std::string& msg) { SendMsg(std::vector<std::uint8_t>(msg.begin(), msg.end())); }

// Goes past the conversation: no header, no acknowledgement and no resend.
void ZoKcp::SendRaw(const std::vector<std::uint8_t>& bytes) {
  if (socket) socket->SendAsync(bytes);
}

void ZoKcp::Close() {
  // The socket goes first, outside the lock, so an input step in flight can finish.
  if (socket) {
    socket->Close();
    socket.reset();
  }
  std::lock_guard guard(lock_);
  if (ptrKcp) Kcp::KcpRelease(std::exchange(ptrKcp, nullptr));
}

std::vector<std::vector<std::uint8_t>> ZoKcp::ProcessReceivedMessage(const std::vector<std::uint8_t>& datagram) {
  std::vector<std::vector<std::uint8_t>> messages;
  std::lock_guard guard(lock_);
  try {
    Kcp::KcpInput(ptrKcp, datagram, 0, static_cast<long>(datagram.size()));
    // Every whole message waiting is read, so none is left behind to close the window.
    for (int size; (size = Kcp::KcpPeeksize(ptrKcp)) >= 0;) {
      std::vector<std::uint8_t> message(static_cast<std::size_t>(size));
      if (Kcp::KcpRecv(ptrKcp, message, size) < 0) break;
      messages.push_back(std::move(message));
    }
  } catch (const KcpError& e) {
    engine::Log::Error("{}", e.what());
  }
  return messages;
}

// The full length is returned even without a socket; the segment is then simply lost, and KCP
// sends it again while it stays unacknowledged.
int ZoKcp::KcpOutput(const char* buffer, int length, KcpConversation*, void*) {
  // Called by the library inside a call made under the lock, on the main thread.
  if (length <= 0 || !HasInstance()) return length;
  ZoKcp* self = Instance();
  if (self->socket) self->socket->SendAsync(std::vector<std::uint8_t>(buffer, buffer + length));
  return length;
}

void ZoKcp::Update() {
  std::lock_guard guard(lock_);
  // Without the null test, each frame before SetKcp would log an error.
  if (ptrKcp) Kcp::KcpUpdate(ptrKcp, ClockMs(clock_()));
}

void ZoKcp::OnDestroy() {
  MonoSingleton::OnDestroy();
  Close();
}

}  // namespace net
