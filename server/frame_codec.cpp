/*
 * Packs outgoing frames in one step and cuts incoming bytes into frames piece by piece. The reader
 * keeps its place in members: while header_used_ is below 2 it collects the length, and at 2 it
 * fills frame_, so a frame may span many Feed calls.
 */
#include "server/frame_codec.h"

#include <algorithm>

namespace pawarena::server {

bool EncodeServerFrame(uint16_t id, uint16_t code, std::string_view body, std::string& out) {
  if (body.size() > kMaxServerBody) return false;
  const auto total = static_cast<uint16_t>(body.size() + 6);
  // A body of 2 bytes gives a total of 8, sent as 08 00.
  const char header[6] = {static_cast<char>(total & 0xFF), static_cast<char>(total >> 8),
                          static_cast<char>(id & 0xFF),    static_cast<char>(id >> 8),
                          static_cast<char>(code & 0xFF),  static_cast<char>(code >> 8)};
  out.append(header, 6);
  out.append(body);
  return true;
}

bool ClientFrameReader::Feed(const uint8_t* data, size_t size) {
  if (failed_) return false;
  size_t pos = 0;
  while (pos < size) {
    if (header_used_ < 2) {
      header_[header_used_++] = data[pos++];
      if (header_used_ < 2) continue;
      frame_length_ = (static_cast<size_t>(header_[0]) << 8) | header_[1];
      if (frame_length_ < 2) {
        failed_ = true;
        return false;
      }
      frame_.clear();
      frame_.reserve(frame_length_);
    }
    const size_t take = std::min(frame_length_ - frame_.size(), size - pos);
    frame_.append(reinterpret_cast<const char*>(data + pos), take);
    pos += take;
    if (frame_.size() == frame_length_) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(frame_.data());
      const uint16_t id = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
      header_used_ = 0;
      // The state is reset and the bytes moved to a local before the handler runs. The view it
      // gets ends with this iteration.
      std::string frame = std::move(frame_);
      frame_.clear();
      on_frame_(id, std::string_view(frame).substr(2));
    }
  }
  return true;
}

}  // namespace pawarena::server
