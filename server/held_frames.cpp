#include "server/held_frames.h"

#include "server/server_log.h"

namespace pawarena::server {

bool HeldFrames::Keep(const std::shared_ptr<Connection>& c, uint16_t id, std::string_view body) {
  auto held = held_.find(c.get());
  if (held == held_.end()) return false;
  if (held->second.size() >= kMaxHeldFrames) {
    LogError("{} sent {} frames before its login was answered, closing", c->peer(), kMaxHeldFrames);
    c->Close();
    return true;
  }
  held->second.emplace_back(id, std::string(body));
  return true;
}

HeldFrames::Frames HeldFrames::Release(const Connection& c) {
  auto held = held_.find(&c);
  if (held == held_.end()) return {};
  Frames frames = std::move(held->second);
  held_.erase(held);
  return frames;
}

}  // namespace pawarena::server
