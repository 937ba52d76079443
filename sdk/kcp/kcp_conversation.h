#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "sdk/kcp/kcp.h"

// One KCP conversation: the state behind a handle of kcp.h.
struct KcpConversation {
 public:
  static constexpr std::uint32_t kOverhead = 24;
  static constexpr std::uint8_t kCmdPush = 81;
  static constexpr std::uint8_t kCmdAck = 82;
  static constexpr std::uint8_t kCmdWindowAsk = 83;
  static constexpr std::uint8_t kCmdWindowTell = 84;
  // A message has at most this many fragments; the receive window never goes below it so
  // any message that is accepted can be reassembled.
  static constexpr int kMaxFragments = 128;

  KcpConversation(std::uint32_t conv, void* user);

  void SetOutput(KcpOutputFn output) { output_ = output; }
  int Input(const std::uint8_t* data, std::size_t size);
  int Send(const std::uint8_t* data, int length);
  int Recv(std::uint8_t* buffer, int length);
  int PeekSize() const;
  void Update(std::uint32_t current);
  std::uint32_t Check(std::uint32_t current) const;
  void Flush();
  int NoDelay(int nodelay, int interval, int resend, int nc);
  int WndSize(int sndwnd, int rcvwnd);
  int SetMtu(int mtu);
  int WaitSnd() const { return static_cast<int>(sndBuf_.size() + sndQueue_.size()); }
  std::uint32_t conv() const { return conv_; }
  void SetMinRto(int minrto);

  bool deadLink() const { return deadLink_; }
  std::uint32_t rto() const { return rxRto_; }

 private:
  struct Header {
    std::uint32_t conv = 0;
    std::uint8_t cmd = 0;
    std::uint8_t frg = 0;
    std::uint16_t wnd = 0;
    std::uint32_t ts = 0;
    std::uint32_t sn = 0;
    std::uint32_t una = 0;
    std::uint32_t len = 0;
  };
  struct Segment {
    Header header;
    std::uint32_t resendAt = 0;
    std::uint32_t rto = 0;
    std::uint32_t fastAck = 0;
    std::uint32_t transmissions = 0;
    std::vector<std::uint8_t> data;
  };
  struct PendingAck {
    std::uint32_t sn;
    std::uint32_t ts;
  };

  static Header ReadHeader(const std::uint8_t* p);
  void Emit(const Header& header, const std::vector<std::uint8_t>* data);
  void EmitPending();
  std::uint16_t UnusedWindow() const;

  void UpdateRtt(std::int32_t rtt);
  void AckUpTo(std::uint32_t una);
  void AckOne(std::uint32_t sn);
  void CountSkippedAcks(std::uint32_t sn);
  void RefreshUna();
  void Receive(const Header& header, const std::uint8_t* payload);
  void MoveReadyToQueue();

  std::uint32_t conv_;
  void* user_;
  KcpOutputFn output_ = nullptr;

  std::uint32_t mtu_ = 1400;
  std::uint32_t mss_ = 1400 - kOverhead;
  std::uint32_t sndUna_ = 0;
  std::uint32_t sndNxt_ = 0;
  std::uint32_t rcvNxt_ = 0;

  std::uint32_t ssthresh_ = 2;
  std::int32_t rxRttVar_ = 0;
  std::int32_t rxSrtt_ = 0;
  std::uint32_t rxRto_ = 200;
  std::uint32_t rxMinRto_ = 100;

  std::uint32_t sndWnd_ = 32;
  std::uint32_t rcvWnd_ = kMaxFragments;
  std::uint32_t rmtWnd_ = kMaxFragments;
  std::uint32_t cwnd_ = 0;
  std::uint32_t incr_ = 0;
  std::uint32_t probe_ = 0;

  std::uint32_t current_ = 0;
  std::uint32_t interval_ = 100;
  std::uint32_t tsFlush_ = 100;
  bool updated_ = false;
  std::uint32_t tsProbe_ = 0;
  std::uint32_t probeWait_ = 0;
  std::uint32_t deadLinkLimit_ = 20;
  bool deadLink_ = false;

  int nodelay_ = 0;
  std::uint32_t fastResend_ = 0;
  int fastLimit_ = 5;
  bool noCwnd_ = false;

  std::deque<Segment> sndQueue_;
  std::deque<Segment> sndBuf_;
  std::deque<Segment> rcvQueue_;
  std::deque<Segment> rcvBuf_;
  std::vector<PendingAck> acks_;
  std::vector<std::uint8_t> out_;
};
