/*
 * Cuts an incoming byte stream into frames with a two-state machine that keeps its place between
 * calls. ProcessBytes() gathers the two length bytes, allocates the frame at its full size, fills
 * it from as many chunks as it takes, and hands it to the callback by move.
 */
#include "client/net/zo_transfer.h"

#include <cstring>
#include <string>
#include <utility>

#include "client/net/frame_error.h"

namespace net {
namespace {

void Copy(std::uint8_t* to, const std::uint8_t* from, int count) {
  if (count > 0) std::memcpy(to, from, static_cast<std::size_t>(count));
}

}  // namespace

ZoTransfer::ZoTransfer(FrameCallback callback) : callback_(std::move(callback)) {}

void ZoTransfer::ProcessBytes(const std::uint8_t* bytes, int offset, int limit) {
  // Equality still enters the loop: a frame of length 2 whose head ends the chunk has a need of 0
  // and must be handed over now.
  while (offset <= limit) {
    const int remaining = limit - offset;
    if (transState_ == TransState::readHead) {
      const int need = headLength - headOffset_;
      if (remaining < need) {
        Copy(headBuffer_.data() + headOffset_, bytes + offset, remaining);
        headOffset_ += remaining;
        return;
      }
      Copy(headBuffer_.data() + headOffset_, bytes + offset, need);
      offset += need;
      headOffset_ = 0;
      // Low byte first: 0x0a 0x01 gives 10 + 256 = 266.
      const int length = headBuffer_[0] | (headBuffer_[1] << 8);
      if (length < headLength) {
        throw FrameError("frame length " + std::to_string(length) + " is shorter than its own length field");
      }
      bodyLength_ = length - headLength;
      buffer_ = std::vector<std::uint8_t>(static_cast<std::size_t>(length));
      Copy(buffer_.data(), headBuffer_.data(), headLength);
      bufferOffset_ = headLength;
      transState_ = TransState::readBody;
      // A frame of only a length field is complete now: fall through to readBody.
    } else {
      // bufferOffset_ counts the two head bytes too: for length 6, 4 + 2 - 2 = 4 bytes are due at
      // first, and 1 once 3 have come.
      const int need = bodyLength_ + headLength - bufferOffset_;
      if (remaining < need) {
        Copy(buffer_.data() + bufferOffset_, bytes + offset, remaining);
        bufferOffset_ += remaining;
        return;
      }
      Copy(buffer_.data() + bufferOffset_, bytes + offset, need);
      offset += need;
      bodyLength_ = 0;
      headOffset_ = 0;
      bufferOffset_ = 0;
      transState_ = TransState::readHead;
      // Reset before the hand-over, so an error thrown by the callback leaves a clean state.
      callback_(std::move(buffer_));
      buffer_.clear();
      if (offset == limit) return;
    }
  }
}

}  // namespace net
