#pragma once

#include <chrono>
#include <thread>

#include "client/foundation/loom.h"
#include "client/net/test_server.h"
#include "client/net/zo_network.h"

namespace net::loopback {

// Connects the game's connection to `server` and waits, draining the dispatcher, until the
// connect has been answered (at most `limit`) and the server has the connection. The connect's
// result code, or -1 when none came.
inline int ConnectToTestServer(TestServer& server, std::chrono::seconds limit = std::chrono::seconds(10)) {
  int result = -1;
  ZoNetwork::Instance()->Connect("127.0.0.1", server.port(), [&](int code) { result = code; });
  const auto end = std::chrono::steady_clock::now() + limit;
  while (result == -1 && std::chrono::steady_clock::now() < end) {
    foundation::Loom::Drain();
    std::this_thread::yield();
  }
  if (result == 0 && !server.WaitForConnections(1)) return -1;
  return result;
}

}  // namespace net::loopback
