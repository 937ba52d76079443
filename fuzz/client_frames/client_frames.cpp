// Arbitrary bytes as a client-to-server stream, the server's side of the protocol. The first
// byte says how many chunk sizes follow (0 to 15); the stream is fed to the frame reader in
// chunks of those sizes, cycling, and every frame's body is checked against its identifier's
// message. The same stream fed whole must give the same frames and the same refusal, and the
// frames taken must encode back to the bytes they came from.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <google/protobuf/stubs/logging.h>

#include "wire/client_body.h"
#include "wire/client_frame_reader.h"
#include "wire/frame_codec.h"

namespace {

struct Frame {
  std::uint16_t id;
  std::string body;
  wire::FrameStatus body_status;
  bool operator==(const Frame&) const = default;
};

struct Run {
  std::vector<Frame> frames;
  wire::FrameStatus status = wire::FrameStatus::Ok;
  std::size_t pending = 0;
};

Run Feed(const std::uint8_t* stream, std::size_t size, const std::vector<std::uint8_t>& cuts) {
  Run run;
  wire::ClientFrameReader reader([&](std::uint16_t id, std::string_view body) {
    if (body.size() > wire::kMaxClientBody) __builtin_trap();
    run.frames.push_back({id, std::string(body), wire::CheckClientBody(id, body)});
  });
  std::size_t at = 0;
  std::size_t next = 0;
  while (at < size && run.status == wire::FrameStatus::Ok) {
    std::size_t chunk = cuts.empty() ? size : cuts[next++ % cuts.size()] + 1u;
    if (chunk > size - at) chunk = size - at;
    run.status = reader.Feed(stream + at, chunk);
    at += chunk;
  }
  run.pending = reader.pending();
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bodies with broken UTF-8 are expected here; protobuf would log each one.
  google::protobuf::SetLogHandler(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t cutCount = data[0] % 16;
  if (size < 1 + cutCount) return 0;
  const std::vector<std::uint8_t> cuts(data + 1, data + 1 + cutCount);
  const std::uint8_t* stream = data + 1 + cutCount;
  const std::size_t streamSize = size - 1 - cutCount;

  const Run cut = Feed(stream, streamSize, cuts);
  const Run whole = Feed(stream, streamSize, {});
  if (cut.frames != whole.frames || cut.status != whole.status) __builtin_trap();
  if (whole.status == wire::FrameStatus::Ok) {
    std::string again;
    for (const Frame& f : whole.frames) {
      if (wire::EncodeClientFrame(f.id, f.body, again) != wire::FrameStatus::Ok) __builtin_trap();
    }
    if (again.size() + whole.pending != streamSize ||
        again != std::string(reinterpret_cast<const char*>(stream), again.size())) {
      __builtin_trap();
    }
  }
  return 0;
}
