#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace net {

enum class TransState : int { closed = 0, readHead = 1, readBody = 2 };

// Cuts the received byte stream into whole frames, whatever the split of the stream: each
// frame starts with its total size as an unsigned 16-bit little-endian value. One per
// connection, used by one thread at a time.
class ZoTransfer {
 public:
  using FrameCallback = std::function<void(std::vector<std::uint8_t>&& frame)>;

  static constexpr int headLength = 2;

  explicit ZoTransfer(FrameCallback callback);

  // Consumes bytes[offset, limit). The bytes are copied, so the caller may reuse its buffer at
  // once. Throws FrameError for a length field below 2, which no frame can have; the frame
  // callback's own errors pass through.
  void ProcessBytes(const std::uint8_t* bytes, int offset, int limit);

  TransState transState() const { return transState_; }

 private:
  FrameCallback callback_;
  TransState transState_ = TransState::readHead;
  int headOffset_ = 0;
  int bufferOffset_ = 0;
  int bodyLength_ = 0;
  std::array<std::uint8_t, headLength> headBuffer_{};
  std::vector<std::uint8_t> buffer_;
};

}  // namespace net
