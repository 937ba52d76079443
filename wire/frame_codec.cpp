/*
 * Builds and takes apart frames in the two header layouts. The encoders append to the caller's
 * buffer, so several frames can be gathered in one, and they check the body size before touching
 * it. The decoder takes exactly one whole server frame and fills its result after the last check
 * has passed. A refused call therefore leaves the output as it was.
 */
#include "wire/frame_codec.h"

namespace wire {

const char* Describe(FrameStatus status) {
  switch (status) {
    case FrameStatus::Ok:
      return "ok";
    case FrameStatus::ShortLength:
      return "length below the header";
    case FrameStatus::LongLength:
      return "length above the largest frame";
    case FrameStatus::LengthMismatch:
      return "length field disagrees with the frame";
    case FrameStatus::BodyTooLong:
      return "body too long to frame";
    case FrameStatus::BadBody:
      return "body is not the message of its identifier";
  }
  // Reached for a value that is none of the enumerators. With no default case, a compiler can warn
  // when a new status is left out of the switch.
  return "unknown";
}

namespace {

// Works for byte vectors and strings alike by casting to the container's element type. The body
// size must already be checked against kMaxClientBody, or the length would not fit its two bytes.
template <typename Out>
void AppendClientHeader(std::uint16_t id, std::size_t body_size, Out& out) {
  // The length leaves out its own two bytes: a 3-byte body gives 3 + 4 - 2 = 5.
  const std::size_t length = body_size + kClientHeadLength - 2;
  out.push_back(static_cast<typename Out::value_type>(length >> 8));
  out.push_back(static_cast<typename Out::value_type>(length & 0xFF));
  out.push_back(static_cast<typename Out::value_type>(id & 0xFF));
  out.push_back(static_cast<typename Out::value_type>(id >> 8));
}

}  // namespace

FrameStatus EncodeClientFrame(std::uint16_t id, std::span<const std::uint8_t> body, std::vector<std::uint8_t>& out) {
  if (body.size() > kMaxClientBody) return FrameStatus::BodyTooLong;
  out.reserve(out.size() + kClientHeadLength + body.size());
  AppendClientHeader(id, body.size(), out);
  out.insert(out.end(), body.begin(), body.end());
  return FrameStatus::Ok;
}

FrameStatus EncodeClientFrame(std::uint16_t id, std::string_view body, std::string& out) {
  if (body.size() > kMaxClientBody) return FrameStatus::BodyTooLong;
  out.reserve(out.size() + kClientHeadLength + body.size());
  AppendClientHeader(id, body.size(), out);
  out.append(body);
  return FrameStatus::Ok;
}

FrameStatus EncodeServerFrame(std::uint16_t id, std::uint16_t code, std::string_view body, std::string& out) {
  if (body.size() > kMaxServerBody) return FrameStatus::BodyTooLong;
  // The cast loses nothing: the largest body is 65529 bytes, and 65529 + 6 = 65535.
  const auto total = static_cast<std::uint16_t>(body.size() + kServerHeadLength);
  const char header[kServerHeadLength] = {static_cast<char>(total & 0xFF), static_cast<char>(total >> 8),
                                          static_cast<char>(id & 0xFF),    static_cast<char>(id >> 8),
                                          static_cast<char>(code & 0xFF),  static_cast<char>(code >> 8)};
  out.append(header, kServerHeadLength);
  out.append(body);
  return FrameStatus::Ok;
}

FrameStatus DecodeServerFrame(std::span<const std::uint8_t> frame, ServerFrame& out) {
  // Must come first, since the lines below read the six header bytes by index.
  if (frame.size() < kServerHeadLength) return FrameStatus::ShortLength;
  if (frame.size() > kMaxFrameLength) return FrameStatus::LongLength;
  const std::size_t length = frame[0] | (frame[1] << 8);
  // A field below 6 is reported as a short length even though it also disagrees with the size of
  // the frame.
  if (length < kServerHeadLength) return FrameStatus::ShortLength;
  if (length != frame.size()) return FrameStatus::LengthMismatch;
  out.id = static_cast<std::uint16_t>(frame[2] | (frame[3] << 8));
  out.code = static_cast<std::uint16_t>(frame[4] | (frame[5] << 8));
  // The body is a view, so the frame's bytes must outlive the result.
  out.body = frame.subspan(kServerHeadLength);
  return FrameStatus::Ok;
}

}  // namespace wire
