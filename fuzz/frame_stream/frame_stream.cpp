// Arbitrary bytes as a server-to-client stream. The first byte says how many chunk sizes follow
// (0 to 15); the stream is fed to the reassembler in chunks of those sizes, cycling, and every
// frame is parsed, decoded through the registry and dispatched. The same stream fed whole must
// give the same frames.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "client/net/frame_error.h"
#include "client/net/network_bridge.h"
#include "client/net/pb_reflector.h"
#include "client/net/protocol.h"
#include "client/net/zo_network.h"
#include "client/net/zo_transfer.h"
#include "engine/core/log.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Run {
  std::vector<Bytes> frames;
  bool broken = false;
};

Run Feed(const std::uint8_t* stream, std::size_t size, const Bytes& cuts) {
  Run run;
  net::ZoTransfer transfer([&](Bytes&& frame) {
    run.frames.push_back(frame);
    auto parsed = net::ZoNetwork::ProcessReceivedMessage(frame);
    if (parsed) net::NetworkBridge::Receive(parsed->id, parsed->code, parsed->body);
  });
  std::size_t at = 0;
  std::size_t next = 0;
  try {
    while (at < size) {
      std::size_t chunk = cuts.empty() ? size : cuts[next++ % cuts.size()] + 1u;
      if (chunk > size - at) chunk = size - at;
      transfer.ProcessBytes(stream, static_cast<int>(at), static_cast<int>(at + chunk));
      at += chunk;
    }
  } catch (const net::FrameError&) {
    run.broken = true;  // the connection stops reading here
  }
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::ClearSinks();
  net::Protocol::InitProtoMsg();
  for (std::uint32_t id = 0; id < 0x2000; ++id) {
    net::NetworkBridge::Register(id, net::MsgHandler([](int, const net::MessagePtr& message) {
                                   if (message) (void)message->ByteSizeLong();
                                 }));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t cutCount = data[0] % 16;
  if (size < 1 + cutCount) return 0;
  const Bytes cuts(data + 1, data + 1 + cutCount);
  const std::uint8_t* stream = data + 1 + cutCount;
  const std::size_t streamSize = size - 1 - cutCount;

  const Run cut = Feed(stream, streamSize, cuts);
  const Run whole = Feed(stream, streamSize, {});
  if (cut.frames != whole.frames || cut.broken != whole.broken) __builtin_trap();
  return 0;
}
