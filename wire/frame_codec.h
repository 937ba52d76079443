#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

// The two frame layouts of the game protocol.
// Client to server: 16-bit big-endian length of what follows it (identifier + body), 16-bit
// little-endian identifier, body.
// Server to client: 16-bit little-endian total length (these 6 header bytes included), 16-bit
// little-endian identifier, 16-bit little-endian code, body.
inline constexpr std::size_t kClientHeadLength = 4;
inline constexpr std::size_t kServerHeadLength = 6;
inline constexpr std::size_t kMaxClientBody = 0xFFFF - (kClientHeadLength - 2);
inline constexpr std::size_t kMaxServerBody = 0xFFFF - kServerHeadLength;
// The largest value either length field can carry.
inline constexpr std::size_t kMaxFrameLength = 0xFFFF;

enum class FrameStatus {
  Ok,
  ShortLength,     // a length below the header
  LongLength,      // a length above the largest frame
  LengthMismatch,  // a whole frame whose length field disagrees with its size
  BodyTooLong,     // a body too long to frame
  BadBody,         // a body that is not the message its identifier carries
};

// The reason, for a log line.
const char* Describe(FrameStatus status);

FrameStatus EncodeClientFrame(std::uint16_t id, std::span<const std::uint8_t> body, std::vector<std::uint8_t>& out);
FrameStatus EncodeClientFrame(std::uint16_t id, std::string_view body, std::string& out);
FrameStatus EncodeServerFrame(std::uint16_t id, std::uint16_t code, std::string_view body, std::string& out);

struct ServerFrame {
  std::uint16_t id = 0;
  std::uint16_t code = 0;
  std::span<const std::uint8_t> body;  // inside the decoded frame
};

// One whole server frame, length field included.
FrameStatus DecodeServerFrame(std::span<const std::uint8_t> frame, ServerFrame& out);

}  // namespace wire
