#pragma once

#include <stdexcept>

namespace net {

// Bytes from the server that cannot form a frame. The connection's receive step catches it,
// logs it and reads no further from that connection.
class FrameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace net
