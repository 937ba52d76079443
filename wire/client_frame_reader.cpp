/*
 * Collects the two length bytes, then the identifier and body, and keeps partial progress in
 * members between calls to Feed. A refused length is sticky, since the next frame boundary can't
 * be found without it.
 */
#include "wire/client_frame_reader.h"

#include <algorithm>

namespace wire {

FrameStatus ClientFrameReader::Feed(const std::uint8_t* data, std::size_t size) {
  if (failed()) return status_;
  std::size_t pos = 0;
  while (pos < size) {
    if (header_used_ < 2) {
      header_[header_used_++] = data[pos++];
      if (header_used_ < 2) continue;
      frame_length_ = (static_cast<std::size_t>(header_[0]) << 8) | header_[1];
      if (frame_length_ < kClientHeadLength - 2) {
        status_ = FrameStatus::ShortLength;
        return status_;
      }
      if (frame_length_ > max_length_) {
        status_ = FrameStatus::LongLength;
        return status_;
      }
      frame_.clear();
      frame_.reserve(frame_length_);
    }
    // Takes what the frame still lacks or what the input still has, whichever is less.
    const std::size_t take = std::min(frame_length_ - frame_.size(), size - pos);
    frame_.append(reinterpret_cast<const char*>(data + pos), take);
    pos += take;
    if (frame_.size() == frame_length_) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame_.data());
      const auto id = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
      header_used_ = 0;
      // The state is reset before the handler runs, and the body view points into this local
      // string, so it is valid just during the call.
      std::string frame = std::move(frame_);
      frame_.clear();
      on_frame_(id, std::string_view(frame).substr(2));
    }
  }
  return FrameStatus::Ok;
}

}  // namespace wire
