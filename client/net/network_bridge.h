#pragma once

#include <google/protobuf/message.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "client/foundation/delegate.h"
#include "client/net/pb_reflector.h"

namespace net {

// A message handler: (result code, decoded message or none). Handlers made from the same method
// on the same object are equal, so Unregister finds them again.
using MsgHandler = foundation::Delegate<void(int code, const MessagePtr& message)>;

// The facade through which the system sends messages and registers its handlers. Main thread.
class NetworkBridge {
 public:
  static void Register(std::uint32_t id, const MsgHandler& handler);
  // Removes the first entry equal to `handler`, if any.
  static void Unregister(std::uint32_t id, const MsgHandler& handler);

  static void Send(std::uint32_t cmd, const google::protobuf::Message& message);
  static void Send(std::uint32_t cmd);

  // Decodes the body and calls the identifier's handlers in registration order, all with the
  // same message object. A handler that throws ends this message's dispatch; the error goes on
  // to the caller (the Loom drain), which logs it.
  static void Receive(std::uint32_t cmd, int code, const std::vector<std::uint8_t>& bytes);

  static std::vector<std::uint8_t> Encode(const google::protobuf::Message& message);
  static MessagePtr Decode(std::uint32_t cmd, const std::vector<std::uint8_t>& bytes);

  // The "Receive" log line costs a JSON rendering per frame; it is on unless turned off.
  static void SetReceiveLog(bool on);

  // Messages sent and received since the start (pings included in neither).
  struct Traffic {
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
  };
  static Traffic traffic();
  // Called with every received message before its handlers (the bot keeps the last few for its
  // stall report); an empty function ends it.
  using ReceiveObserver = std::function<void(std::uint32_t cmd, const MessagePtr& message)>;
  static void SetReceiveObserver(ReceiveObserver observer);

  static std::size_t HandlerCount(std::uint32_t id);
  static void Clear();
};

}  // namespace net
