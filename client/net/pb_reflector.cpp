/*
 * Keeps one process-wide map from message identifier to protobuf type and maker function, and uses
 * it to turn received bytes into message objects. Registration goes through Add, which also
 * installs the protobuf log handler, so that is in place before a body can be parsed. MakeInstance
 * looks up the maker, merges the bytes in and explains a failure either by text caught from
 * libprotobuf or by its own walk over the bytes.
 */
#include "client/net/pb_reflector.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/wire_format_lite.h>

#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/reset_registry.h"

namespace net {
namespace {

using google::protobuf::internal::WireFormatLite;

// Built on first use and never destroyed, so static constructors and destructors can use it in
// whatever order they run.
std::unordered_map<std::uint32_t, PBReflector::Creator>& Map() {
  static auto* map = [] {
    auto* m = new std::unordered_map<std::uint32_t, PBReflector::Creator>();
    m->reserve(128);
    return m;
  }();
  return *map;
}

const engine::ResetOnShutdown resetReflector{"net.PBReflector", [] { Map().clear(); }};

// libprotobuf reports some parse failures (invalid UTF-8 in a string field, for one) only through
// its log. While a body is parsed on this thread those lines are kept as the failure's text;
// every other line goes to the engine log.
thread_local std::string* parseErrors = nullptr;

void ProtobufLog(google::protobuf::LogLevel level, const char* /*file*/, int /*line*/, const std::string& text) {
  if (parseErrors) {
    if (!parseErrors->empty()) parseErrors->append("; ");
    parseErrors->append(text);
    return;
  }
  if (level >= google::protobuf::LOGLEVEL_ERROR) {
    engine::Log::Error("protobuf: {}", text);
  } else {
    engine::Log::Warning("protobuf: {}", text);
  }
}

void RouteProtobufLog() {
  static std::once_flag once;
  std::call_once(once, [] { google::protobuf::SetLogHandler(&ProtobufLog); });
}

// Where the outer message stops being well-formed, for the error text.
std::string DescribeBadWire(const std::uint8_t* raw, std::size_t size) {
  google::protobuf::io::CodedInputStream in(raw, static_cast<int>(size));
  while (true) {
    const int at = in.CurrentPosition();
    const std::uint32_t tag = in.ReadTag();
    if (tag == 0) {
      // ReadTag gives 0 at the end of the input as well as for a bad tag; only at the end does the
      // position taken before it equal size.
      if (in.ConsumedEntireMessage() && at == static_cast<int>(size)) break;
      return "invalid tag at byte " + std::to_string(at);
    }
    if (!WireFormatLite::SkipField(&in, tag)) {
      return "field " + std::to_string(WireFormatLite::GetTagFieldNumber(tag)) + " at byte " + std::to_string(at) +
             " is cut short or malformed";
    }
  }
  return "a nested message is malformed";
}

}  // namespace

void PBReflector::Add(std::uint32_t cmd, const google::protobuf::Descriptor* type, MessagePtr (*maker)()) {
  RouteProtobufLog();
  Map().try_emplace(cmd, Creator{type, type->name(), type->full_name(), cmd, maker});
}

bool PBReflector::Contains(std::uint32_t cmd) { return Map().count(cmd) != 0; }

// The pointer goes into the map: later registrations keep it valid, Clear does not.
const PBReflector::Creator* PBReflector::Find(std::uint32_t cmd) {
  auto it = Map().find(cmd);
  return it == Map().end() ? nullptr : &it->second;
}

MessagePtr PBReflector::MakeInstance(std::uint32_t cmd, const std::uint8_t* raw, std::size_t size) {
  const Creator* creator = Find(cmd);
  if (!creator || !creator->mMaker) return nullptr;
  MessagePtr message = creator->mMaker();
  if (!message) return nullptr;
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    engine::Log::Error("Failed to parse {}: body of {} bytes is too large", creator->mFullName, size);
    return message;
  }

  std::string errors;
  // Points at a local, so it is reset right after the parse; otherwise later protobuf log lines on
  // this thread would be written to a dead string.
  parseErrors = &errors;
  google::protobuf::io::CodedInputStream in(raw, static_cast<int>(size));
  // The merge can succeed before the end, for instance at a zero tag, so the end is checked too.
  const bool ok = message->MergeFromCodedStream(&in) && in.ConsumedEntireMessage();
  parseErrors = nullptr;
  if (!ok) {
    if (errors.empty()) errors = DescribeBadWire(raw, size);
    engine::Log::Error("Failed to parse {} ({} bytes): {}", creator->mFullName, size, errors);
  }
  return message;
}

std::size_t PBReflector::Count() { return Map().size(); }

void PBReflector::Clear() { Map().clear(); }

}  // namespace net
