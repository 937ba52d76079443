#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "server/connection.h"

namespace pawarena::server {

// What a connection sends while its login or purchase waits (for its token's check or for the
// account store): kept in order and served once the wait ends. A client that floods meanwhile is
// closed rather than kept. Called on the game server's I/O thread only.
class HeldFrames {
 public:
  using Frames = std::deque<std::pair<uint16_t, std::string>>;
  static constexpr size_t kMaxHeldFrames = 64;

  void Hold(const Connection& c) { held_[&c]; }
  // True when `c` is held: the frame was kept, or the connection closed for sending too many.
  bool Keep(const std::shared_ptr<Connection>& c, uint16_t id, std::string_view body);
  // Ends the hold of `c`; what it kept, oldest first.
  Frames Release(const Connection& c);
  void Forget(const Connection& c) { held_.erase(&c); }

 private:
  std::unordered_map<const Connection*, Frames> held_;
};

}  // namespace pawarena::server
