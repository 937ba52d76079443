/*
 * Carries messages reliably and in order over datagrams that may be lost, repeated or reordered.
 * Send cuts a message into segments in sndQueue_; Flush moves them to sndBuf_ as the windows allow
 * and sends them until they are acknowledged. Input applies the peer's acknowledgements and sorts
 * its data into rcvBuf_, from where unbroken runs pass to rcvQueue_ for Recv. Update supplies the
 * clock and decides when to flush, so it has to be called regularly, and until its first call
 * Flush does nothing.
 */
#include "sdk/kcp/kcp_conversation.h"

#include <algorithm>
#include <cstring>

namespace {

// Times here are in milliseconds. The first two are floors for the resend time-out, chosen by
// NoDelay.
constexpr std::uint32_t kRtoNoDelayMin = 30;
constexpr std::uint32_t kRtoMin = 100;
constexpr std::uint32_t kRtoMax = 60000;
constexpr std::uint32_t kThreshMin = 2;
// Pause before a closed window is first probed; it then grows by half each time, 7000, 10500,
// 15750, up to the limit.
constexpr std::uint32_t kProbeInitial = 7000;
constexpr std::uint32_t kProbeLimit = 120000;
// Bits of probe_, collected between flushes: ask for the peer's window, or tell it ours.
constexpr std::uint32_t kAskSend = 1;
constexpr std::uint32_t kAskTell = 2;
// Acks owed between two flushes; past this the peer's resend covers the rest.
constexpr std::size_t kMaxPendingAcks = 4096;
// A message whose size an int cannot give is never offered.
constexpr std::size_t kMaxMessage = 0x7fffffff;

// Time stamps and sequence numbers are compared by signed difference so both may wrap.
std::int32_t Diff(std::uint32_t later, std::uint32_t earlier) { return static_cast<std::int32_t>(later - earlier); }

// Lowest byte first: 0x01020304 goes out as 04 03 02 01.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

KcpConversation::KcpConversation(std::uint32_t conv, void* user) : conv_(conv), user_(user) { out_.reserve(mtu_); }

// Reads without a length check, so the caller must first know that a whole header is there.
KcpConversation::Header KcpConversation::ReadHeader(const std::uint8_t* p) {
  Header h;
  h.conv = Get32(p);
  h.cmd = p[4];
  h.frg = p[5];
  h.wnd = static_cast<std::uint16_t>(p[6] | p[7] << 8);
  h.ts = Get32(p + 8);
  h.sn = Get32(p + 12);
  h.una = Get32(p + 16);
  h.len = Get32(p + 20);
  return h;
}

// Walks the datagram twice, first to check and then to apply. One datagram may hold many segments,
// each a header followed by its payload.
int KcpConversation::Input(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < kOverhead) return -1;
  // Check the whole datagram before applying any of it, so a refused one changes nothing.
  for (std::size_t at = 0; at < size;) {
    const std::size_t left = size - at;
    if (left < kOverhead) return -2;
    const Header h = ReadHeader(data + at);
    if (h.conv != conv_) return -1;
    if (h.cmd < kCmdPush || h.cmd > kCmdWindowTell) return -3;
    // Compared with what is left, not added to `at`, so a huge length in the header cannot wrap
    // the sum.
    if (h.len > left - kOverhead) return -2;
    at += kOverhead + h.len;
  }

  // Kept to count, after the loop, how many segments this datagram acknowledged in order.
  const std::uint32_t priorUna = sndUna_;
  bool sawAck = false;
  std::uint32_t maxAck = 0;
  for (std::size_t at = 0; at < size;) {
    const Header h = ReadHeader(data + at);
    const std::uint8_t* payload = data + at + kOverhead;
    at += kOverhead + h.len;

    // Window and una come with every command, so they are applied before the command is looked at.
    rmtWnd_ = h.wnd;
    AckUpTo(h.una);
    RefreshUna();
    switch (h.cmd) {
      case kCmdAck:
        // The acknowledgement echoes our own time stamp. One later than current_ would give a
        // negative round trip and is not used as a sample.
        if (Diff(current_, h.ts) >= 0) UpdateRtt(Diff(current_, h.ts));
        AckOne(h.sn);
        RefreshUna();
        // Just the highest number is kept, so a datagram full of acks raises a skipped segment's
        // count by one, not once per ack.
        if (!sawAck || Diff(h.sn, maxAck) > 0) maxAck = h.sn;
        sawAck = true;
        break;
      case kCmdPush:
        // With rcvNxt_ 10 and rcvWnd_ 128, numbers below 138 are taken. Anything further on is
        // dropped without an ack, so the peer sends it again.
        if (Diff(h.sn, rcvNxt_ + rcvWnd_) < 0) {
          // Segments already received are acknowledged too, as the earlier ack may have been lost;
          // without this the peer would keep resending.
          if (acks_.size() < kMaxPendingAcks) acks_.push_back({h.sn, h.ts});
          if (Diff(h.sn, rcvNxt_) >= 0) Receive(h, payload);
        }
        break;
      case kCmdWindowAsk:
        probe_ |= kAskTell;
        break;
      default:  // window tell: the window field above is all it carries
        break;
    }
  }
  if (sawAck) CountSkippedAcks(maxAck);

  // Slow start, then congestion avoidance, bounded by the peer's window: one step for each
  // segment the datagram acknowledged in order. Acks travel many to a datagram (one datagram
  // a flush), so a step per datagram would hold the window near its floor after every loss.
  for (std::uint32_t acked = sndUna_ - priorUna; Diff(sndUna_, priorUna) > 0 && acked > 0 && cwnd_ < rmtWnd_;
       --acked) {
    if (cwnd_ < ssthresh_) {
      ++cwnd_;
      incr_ += mss_;
    } else {
      if (incr_ < mss_) incr_ = mss_;
      // With mss_ 1000, cwnd_ 4 and incr_ 4000, four steps give 4312, 4605, 4884 and 5150. The
      // last one passes 5000, so cwnd_ becomes 6.
      incr_ += (mss_ * mss_) / incr_ + mss_ / 16;
      // The window follows the grown byte count at once (rounded up), not one step per ack.
      if ((cwnd_ + 1) * mss_ <= incr_) cwnd_ = (incr_ + mss_ - 1) / mss_;
    }
    if (cwnd_ > rmtWnd_) {
      cwnd_ = rmtWnd_;
      incr_ = rmtWnd_ * mss_;
    }
  }
  return 0;
}

// Smooths the round trip and derives the time-out. A first sample of 100 gives variation 50 and,
// with an interval up to 200, a time-out of 300. A next sample of 60 gives variation 47, round
// trip 95 and, with an interval up to 188, a time-out of 283.
void KcpConversation::UpdateRtt(std::int32_t rtt) {
  if (rxSrtt_ == 0) {
    rxSrtt_ = rtt;
    rxRttVar_ = rtt / 2;
  } else {
    const std::int32_t delta = rtt > rxSrtt_ ? rtt - rxSrtt_ : rxSrtt_ - rtt;
    rxRttVar_ = (3 * rxRttVar_ + delta) / 4;
    rxSrtt_ = (7 * rxSrtt_ + rtt) / 8;
    // Zero stands for "no sample yet", so a smoothed value must not fall back to it.
    if (rxSrtt_ < 1) rxSrtt_ = 1;
  }
  const std::int64_t rto =
      static_cast<std::int64_t>(rxSrtt_) + std::max<std::int64_t>(interval_, 4 * static_cast<std::int64_t>(rxRttVar_));
  rxRto_ = static_cast<std::uint32_t>(std::clamp<std::int64_t>(rto, rxMinRto_, kRtoMax));
}

// The peer has everything before `una`. sndBuf_ is in sequence order, so taking from the front is
// enough.
void KcpConversation::AckUpTo(std::uint32_t una) {
  while (!sndBuf_.empty() && Diff(una, sndBuf_.front().header.sn) > 0) sndBuf_.pop_front();
}

void KcpConversation::AckOne(std::uint32_t sn) {
  // Just numbers in flight count: with sndUna_ 5 and sndNxt_ 9, those are 5 to 8.
  if (Diff(sn, sndUna_) < 0 || Diff(sn, sndNxt_) >= 0) return;
  for (auto it = sndBuf_.begin(); it != sndBuf_.end(); ++it) {
    if (it->header.sn == sn) {
      sndBuf_.erase(it);
      return;
    }
    // The buffer is sorted, so a larger number here means that `sn` was acknowledged before.
    if (Diff(sn, it->header.sn) < 0) return;
  }
}

// Segments older than an acknowledged one were probably lost. If 5, 6 and 7 are out and 7 is
// acknowledged, 5 and 6 each gain a count, which Flush compares with fastResend_.
void KcpConversation::CountSkippedAcks(std::uint32_t sn) {
  if (Diff(sn, sndUna_) < 0 || Diff(sn, sndNxt_) >= 0) return;
  for (auto& seg : sndBuf_) {
    if (Diff(sn, seg.header.sn) < 0) break;
    if (sn != seg.header.sn) ++seg.fastAck;
  }
}

// Must follow each removal from sndBuf_, since the send window and the range checks start from
// sndUna_.
void KcpConversation::RefreshUna() { sndUna_ = sndBuf_.empty() ? sndNxt_ : sndBuf_.front().header.sn; }

// Searches from the back, where a segment arriving in order belongs, and inserts after the nearest
// smaller number. The payload is copied, as the datagram belongs to the caller.
void KcpConversation::Receive(const Header& header, const std::uint8_t* payload) {
  const std::uint32_t sn = header.sn;
  auto it = rcvBuf_.end();
  while (it != rcvBuf_.begin()) {
    auto prev = std::prev(it);
    if (prev->header.sn == sn) return;  // duplicate
    if (Diff(sn, prev->header.sn) > 0) break;
    it = prev;
  }
  Segment seg;
  seg.header = header;
  seg.data.assign(payload, payload + header.len);
  rcvBuf_.insert(it, std::move(seg));
  MoveReadyToQueue();
}

// Stops at the first gap or at a full queue. With rcvNxt_ 5 and 6 and 7 waiting, the arrival of 5
// moves all three and leaves rcvNxt_ at 8.
void KcpConversation::MoveReadyToQueue() {
  while (!rcvBuf_.empty() && rcvBuf_.front().header.sn == rcvNxt_ && rcvQueue_.size() < rcvWnd_) {
    rcvQueue_.push_back(std::move(rcvBuf_.front()));
    rcvBuf_.pop_front();
    ++rcvNxt_;
  }
}

int KcpConversation::Send(const std::uint8_t* data, int length) {
  if (data == nullptr || length <= 0) return -1;
  const auto size = static_cast<std::uint32_t>(length);
  const std::uint32_t count = (size + mss_ - 1) / mss_;
  if (count > static_cast<std::uint32_t>(kMaxFragments)) return -2;
  std::uint32_t at = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t part = std::min(mss_, size - at);
    Segment seg;
    // Counts the fragments still to follow, so 0 marks a message's end. With mss_ 1000, 2500 bytes
    // become parts of 1000, 1000 and 500 numbered 2, 1, 0.
    seg.header.frg = static_cast<std::uint8_t>(count - i - 1);
    seg.header.len = part;
    seg.data.assign(data + at, data + at + part);
    sndQueue_.push_back(std::move(seg));
    at += part;
  }
  return 0;
}

int KcpConversation::PeekSize() const {
  if (rcvQueue_.empty()) return -1;
  const Segment& first = rcvQueue_.front();
  if (first.header.frg == 0) return first.data.size() <= kMaxMessage ? static_cast<int>(first.data.size()) : -1;
  // A first fragment numbered 2 needs three segments in the queue.
  if (rcvQueue_.size() < static_cast<std::size_t>(first.header.frg) + 1) return -1;
  std::size_t total = 0;
  for (const auto& seg : rcvQueue_) {
    total += seg.data.size();
    if (seg.header.frg == 0) return total <= kMaxMessage ? static_cast<int>(total) : -1;
  }
  return -1;
}

int KcpConversation::Recv(std::uint8_t* buffer, int length) {
  if (rcvQueue_.empty()) return -1;
  const int size = PeekSize();
  if (size < 0) return -2;
  // The message stays queued, so the caller can try again with a larger buffer.
  if (size > length || (buffer == nullptr && size > 0)) return -3;
  const bool windowWasFull = rcvQueue_.size() >= rcvWnd_;
  std::size_t at = 0;
  while (!rcvQueue_.empty()) {
    Segment seg = std::move(rcvQueue_.front());
    rcvQueue_.pop_front();
    if (!seg.data.empty()) std::memcpy(buffer + at, seg.data.data(), seg.data.size());
    at += seg.data.size();
    if (seg.header.frg == 0) break;
  }
  // The places just freed may let waiting segments in and fill the queue again, so the window is
  // looked at after this.
  MoveReadyToQueue();
  // The peer stopped at a closed window; tell it the window opened.
  if (windowWasFull && rcvQueue_.size() < rcvWnd_) probe_ |= kAskTell;
  return size;
}

std::uint16_t KcpConversation::UnusedWindow() const {
  const std::size_t used = rcvQueue_.size();
  // The header field has 16 bits, hence the cap.
  return used < rcvWnd_ ? static_cast<std::uint16_t>(std::min<std::size_t>(rcvWnd_ - used, 0xffff)) : 0;
}

// Gathers segments into one datagram and sends the gathered ones first when this one would pass
// mtu_. The length written is that of `data`, not h.len, so control segments pass null and carry
// 0.
void KcpConversation::Emit(const Header& h, const std::vector<std::uint8_t>* data) {
  const std::size_t len = data ? data->size() : 0;
  if (!out_.empty() && out_.size() + kOverhead + len > mtu_) EmitPending();
  Put32(out_, h.conv);
  out_.push_back(h.cmd);
  out_.push_back(h.frg);
  out_.push_back(static_cast<std::uint8_t>(h.wnd));
  out_.push_back(static_cast<std::uint8_t>(h.wnd >> 8));
  Put32(out_, h.ts);
  Put32(out_, h.sn);
  Put32(out_, h.una);
  Put32(out_, static_cast<std::uint32_t>(len));
  if (len) out_.insert(out_.end(), data->begin(), data->end());
}

// The callback sees the buffer during the call only, as it is cleared right after. Without a
// callback the bytes are dropped.
void KcpConversation::EmitPending() {
  if (out_.empty()) return;
  if (output_) {
    output_(reinterpret_cast<const char*>(out_.data()), static_cast<int>(out_.size()), this, user_);
  }
  out_.clear();
}

// Queues acks, then window messages, then data, so that they can share datagrams; EmitPending
// sends the remainder.
void KcpConversation::Flush() {
  if (!updated_) return;
  const std::uint32_t now = current_;

  Header control;
  control.conv = conv_;
  control.wnd = UnusedWindow();
  control.una = rcvNxt_;

  control.cmd = kCmdAck;
  for (const auto& ack : acks_) {
    control.sn = ack.sn;
    control.ts = ack.ts;
    Emit(control, nullptr);
  }
  acks_.clear();
  control.sn = 0;
  control.ts = 0;

  // A closed remote window is probed with growing pauses.
  if (rmtWnd_ == 0) {
    // The first flush that finds the window closed just starts the timer; the question goes out
    // once the pause is over.
    if (probeWait_ == 0) {
      probeWait_ = kProbeInitial;
      tsProbe_ = now + probeWait_;
    } else if (Diff(now, tsProbe_) >= 0) {
      if (probeWait_ < kProbeInitial) probeWait_ = kProbeInitial;
      probeWait_ = std::min(probeWait_ + probeWait_ / 2, kProbeLimit);
      tsProbe_ = now + probeWait_;
      probe_ |= kAskSend;
    }
  } else {
    tsProbe_ = 0;
    probeWait_ = 0;
  }
  if (probe_ & kAskSend) {
    control.cmd = kCmdWindowAsk;
    Emit(control, nullptr);
  }
  if (probe_ & kAskTell) {
    control.cmd = kCmdWindowTell;
    Emit(control, nullptr);
  }
  probe_ = 0;

  std::uint32_t window = std::min(sndWnd_, rmtWnd_);
  if (!noCwnd_) window = std::min(cwnd_, window);
  // With sndUna_ 10 and a window of 4, numbers 10 to 13 may be in flight. Sequence numbers are
  // given here, not in Send.
  while (!sndQueue_.empty() && Diff(sndNxt_, sndUna_ + window) < 0) {
    Segment seg = std::move(sndQueue_.front());
    sndQueue_.pop_front();
    seg.header.conv = conv_;
    seg.header.cmd = kCmdPush;
    seg.header.sn = sndNxt_++;
    seg.resendAt = now;
    seg.rto = rxRto_;
    sndBuf_.push_back(std::move(seg));
  }

  const std::uint32_t resendAfter = fastResend_ > 0 ? fastResend_ : 0xffffffffu;
  // Without nodelay the first wait is an eighth longer: 200 becomes 225.
  const std::uint32_t rtoSlack = nodelay_ == 0 ? (rxRto_ >> 3) : 0;
  bool fastResent = false;
  bool timedOut = false;
  for (auto& seg : sndBuf_) {
    bool send = false;
    if (seg.transmissions == 0) {
      send = true;
      seg.rto = rxRto_;
      seg.resendAt = now + seg.rto + rtoSlack;
    } else if (Diff(now, seg.resendAt) >= 0) {
      send = true;
      if (nodelay_ == 0) {
        // The wait at least doubles: 200, 400, 800. In nodelay mode 1 it grows by half of itself,
        // 200, 300, 450; in mode 2 by half of the current estimate, 200, 300, 400 if that stays
        // 200.
        seg.rto += std::max(seg.rto, rxRto_);
      } else {
        const std::uint32_t step = nodelay_ < 2 ? seg.rto : rxRto_;
        seg.rto += step / 2;
      }
      seg.rto = std::min(seg.rto, kRtoMax);
      seg.resendAt = now + seg.rto;
      timedOut = true;
    } else if (seg.fastAck >= resendAfter &&
               (fastLimit_ <= 0 || seg.transmissions <= static_cast<std::uint32_t>(fastLimit_))) {
      send = true;
      seg.fastAck = 0;
      seg.resendAt = now + seg.rto;
      fastResent = true;
    }
    if (!send) continue;
    ++seg.transmissions;
    // Stamped again at each sending, so the echoed time measures this transmission and the peer
    // gets the latest window and una.
    seg.header.ts = now;
    seg.header.wnd = control.wnd;
    seg.header.una = rcvNxt_;
    Emit(seg.header, &seg.data);
    if (seg.transmissions >= deadLinkLimit_) deadLink_ = true;
  }
  EmitPending();

  if (fastResent) {
    const std::uint32_t inflight = sndNxt_ - sndUna_;
    // With 20 in flight and fastResend_ 2, the threshold becomes 10 and the window 12.
    ssthresh_ = std::max(inflight / 2, kThreshMin);
    cwnd_ = ssthresh_ + resendAfter;
    incr_ = cwnd_ * mss_;
  }
  // Comes after the fast-resend step and overrides its window: a time-out restarts slow start from
  // one segment.
  if (timedOut) {
    ssthresh_ = std::max(window / 2, kThreshMin);
    cwnd_ = 1;
    incr_ = mss_;
  }
  if (cwnd_ < 1) {
    cwnd_ = 1;
    incr_ = mss_;
  }
}

void KcpConversation::Update(std::uint32_t current) {
  current_ = current;
  if (!updated_) {
    updated_ = true;
    tsFlush_ = current_;
  }
  std::int32_t slap = Diff(current_, tsFlush_);
  if (slap >= 10000 || slap < -10000) {  // the clock jumped: start the rhythm again
    tsFlush_ = current_;
    slap = 0;
  }
  if (slap >= 0) {
    tsFlush_ += interval_;
    // Counting from the due time keeps the rhythm even; flushes that were missed are skipped, not
    // made up. With interval 10 and a flush due at 100, a call at 103 sets the next to 110, and
    // one at 125 sets it to 135.
    if (Diff(current_, tsFlush_) >= 0) tsFlush_ = current_ + interval_;
    Flush();
  }
}

// Takes the earlier of the next flush and the next resend, at most one interval ahead. At 1000,
// with a flush due at 1008 and a resend at 1005, it returns 1005.
std::uint32_t KcpConversation::Check(std::uint32_t current) const {
  if (!updated_) return current;
  std::uint32_t flushAt = tsFlush_;
  const std::int32_t slap = Diff(current, flushAt);
  if (slap >= 10000 || slap < -10000) flushAt = current;
  if (Diff(current, flushAt) >= 0) return current;
  std::int32_t minimal = Diff(flushAt, current);
  for (const auto& seg : sndBuf_) {
    const std::int32_t untilResend = Diff(seg.resendAt, current);
    if (untilResend <= 0) return current;
    minimal = std::min(minimal, untilResend);
  }
  minimal = std::min(minimal, static_cast<std::int32_t>(interval_));
  return current + static_cast<std::uint32_t>(minimal);
}

int KcpConversation::NoDelay(int nodelay, int interval, int resend, int nc) {
  if (nodelay >= 0) {
    nodelay_ = nodelay;
    // Replaces a floor set by SetMinRto, so that call has to come after this one.
    rxMinRto_ = nodelay ? kRtoNoDelayMin : kRtoMin;
  }
  if (interval >= 0) interval_ = static_cast<std::uint32_t>(std::clamp(interval, 10, 5000));
  if (resend >= 0) fastResend_ = static_cast<std::uint32_t>(resend);
  if (nc >= 0) noCwnd_ = nc != 0;
  return 0;
}

int KcpConversation::WndSize(int sndwnd, int rcvwnd) {
  if (sndwnd > 0) sndWnd_ = static_cast<std::uint32_t>(std::min(sndwnd, 0xffff));
  // A smaller window could not hold the largest message, and Recv would wait for its last fragment
  // for ever.
  if (rcvwnd > 0) rcvWnd_ = static_cast<std::uint32_t>(std::clamp(rcvwnd, kMaxFragments, 0xffff));
  return 0;
}

int KcpConversation::SetMtu(int mtu) {
  if (mtu < 50 || mtu > 65535) return -1;
  mtu_ = static_cast<std::uint32_t>(mtu);
  // Applies to messages sent from now on; segments already queued keep their size.
  mss_ = mtu_ - kOverhead;
  out_.reserve(mtu_);
  return 0;
}

void KcpConversation::SetMinRto(int minrto) {
  // The upper bound keeps the floor within kRtoMax, as the clamp in UpdateRtt requires.
  rxMinRto_ = static_cast<std::uint32_t>(std::clamp(minrto, 1, static_cast<int>(kRtoMax)));
}
