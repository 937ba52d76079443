#pragma once

#include <google/protobuf/message.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace pawarena::server::game {

// One message for one player, in sending order.
struct Outgoing {
  uint32_t id = 0;
  uint32_t code = 0;
  std::shared_ptr<const google::protobuf::Message> body;  // none: an empty body
};

using Outbox = std::vector<Outgoing>;

template <typename M>
void Push(Outbox& out, uint32_t id, M message, uint32_t code = 0) {
  out.push_back({id, code, std::make_shared<M>(std::move(message))});
}

inline void PushEmpty(Outbox& out, uint32_t id, uint32_t code = 0) { out.push_back({id, code, nullptr}); }

}  // namespace pawarena::server::game
