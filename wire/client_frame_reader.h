#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "wire/frame_codec.h"

namespace wire {

// Cuts the client's byte stream into frames. Any split of the stream gives the same frames.
// One per connection, used by one thread at a time.
class ClientFrameReader {
 public:
  using FrameHandler = std::function<void(std::uint16_t id, std::string_view body)>;

  // `max_length`: the largest length field taken, at most kMaxFrameLength.
  explicit ClientFrameReader(FrameHandler on_frame, std::size_t max_length = kMaxFrameLength)
      : on_frame_(std::move(on_frame)), max_length_(max_length) {}

  // Feeds bytes; the frames completed so far reach the handler first. Once a length is
  // refused the reader stays failed, returns that status and delivers nothing more.
  FrameStatus Feed(const std::uint8_t* data, std::size_t size);
  bool failed() const { return status_ != FrameStatus::Ok; }
  FrameStatus status() const { return status_; }
  // Bytes of an unfinished frame held back.
  std::size_t pending() const { return header_used_ + frame_.size(); }

 private:
  FrameHandler on_frame_;
  std::size_t max_length_;
  std::uint8_t header_[2] = {0, 0};
  std::size_t header_used_ = 0;
  std::size_t frame_length_ = 0;  // identifier + body
  std::string frame_;
  FrameStatus status_ = FrameStatus::Ok;
};

}  // namespace wire
