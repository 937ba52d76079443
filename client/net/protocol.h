#pragma once

#include "wire/protocol.h"

namespace net {

// The message identifiers (wire::Protocol) and the client's decode registrations.
struct Protocol : wire::Protocol {
  // Registers the body type of every identifier that carries one with PBReflector. Runs once
  // at boot on the main thread, before any connection exists.
  static void InitProtoMsg();
};

}  // namespace net
