#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pawarena::server {

// Largest body a server frame can carry: its 16-bit length counts the 6 header bytes.
inline constexpr size_t kMaxServerBody = 65535 - 6;

// A server-to-client frame: little-endian total length (header included), identifier, code.
// Returns false (and leaves `out` alone) when the body is too long to frame.
bool EncodeServerFrame(uint16_t id, uint16_t code, std::string_view body, std::string& out);

// Cuts the client's byte stream into frames: a big-endian length counting the identifier and
// the body, then the identifier little-endian, then the body. Any split of the stream gives
// the same frames.
class ClientFrameReader {
 public:
  using FrameHandler = std::function<void(uint16_t id, std::string_view body)>;

  explicit ClientFrameReader(FrameHandler on_frame) : on_frame_(std::move(on_frame)) {}

  // Feeds bytes; false once the stream is malformed (a length below 2). After a failure
  // the reader stays failed and delivers nothing more.
  bool Feed(const uint8_t* data, size_t size);
  bool failed() const { return failed_; }
  // Bytes of an unfinished frame held back.
  size_t pending() const { return header_used_ + frame_.size(); }

 private:
  FrameHandler on_frame_;
  uint8_t header_[2] = {0, 0};
  size_t header_used_ = 0;
  size_t frame_length_ = 0;  // identifier + body
  std::string frame_;
  bool failed_ = false;
};

}  // namespace pawarena::server
