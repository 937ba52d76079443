/*
 * Parses the command line and runs one of two subcommands over the client's own network classes.
 * Encoding goes from JSON to a protobuf message, then to a client frame printed as hex. Decoding
 * reads all of the input, turns hex into bytes if asked, and feeds them to a ZoTransfer whose
 * handler prints a line for each parsed frame. Failures that the code handles become a message on
 * the error stream and exit status 1.
 */
#include "tools/wire/wire_command.h"

#include <google/protobuf/util/json_util.h>
#include <CLI/CLI.hpp>

#include <cctype>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "client/net/frame_error.h"
#include "client/net/network_bridge.h"
#include "client/net/pb_reflector.h"
#include "client/net/protocol.h"
#include "client/net/zo_network.h"
#include "client/net/zo_transfer.h"

namespace wire {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Hex(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 15]);
  }
  return text;
}

// Returns -1 for anything but a hex digit, which lets FromHex report the offset of the bad
// character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hex text, whitespace anywhere between bytes.
Bytes FromHex(const std::string& text) {
  Bytes bytes;
  // Upper digit waiting for its partner, or -1 between bytes. Zero can't mark the empty state
  // because it is a digit: in "0a" high becomes 0, and then 0 << 4 | 10 gives 0x0A.
  int high = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      // White space is accepted between bytes but not inside one: "06 00" passes, while "0 6"
      // throws at offset 1.
      if (high >= 0) throw std::invalid_argument("hex digit pair split by white space at offset " + std::to_string(i));
      continue;
    }
    const int value = HexDigit(c);
    if (value < 0) throw std::invalid_argument("not a hex digit at offset " + std::to_string(i));
    if (high < 0) {
      high = value;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high << 4 | value));
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("odd number of hex digits");
  return bytes;
}

int Encode(std::uint32_t id, const std::string& type, const std::string& json, std::ostream& out, std::ostream& err) {
  // The lookup takes the full name of a message type compiled into the program, and yields null
  // for any other name.
  const auto* descriptor = google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(type);
  if (!descriptor) {
    err << "pawarena-wire: unknown message type '" << type << "'\n";
    return 1;
  }
  // The prototype belongs to the factory and is shared, so New() makes a separate message that can
  // be filled and that this function owns.
  std::unique_ptr<google::protobuf::Message> message(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
  const auto status = google::protobuf::util::JsonStringToMessage(json, message.get());
  if (!status.ok()) {
    err << "pawarena-wire: --json is not a " << type << ": " << status.message() << "\n";
    return 1;
  }
  try {
    out << Hex(net::ZoNetwork::ProcessSendMsg(id, net::NetworkBridge::Encode(*message))) << "\n";
  } catch (const std::overflow_error& e) {
    err << "pawarena-wire: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

int Decode(bool hex, std::istream& in, std::ostream& out, std::ostream& err) {
  // Stream buffer iterators don't skip white space, which matters for raw input, where 0x20 or
  // 0x0A is data. The extra parentheses keep the line from being parsed as a function declaration.
  const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Bytes stream;
  try {
    stream = hex ? FromHex(input) : Bytes(input.begin(), input.end());
  } catch (const std::invalid_argument& e) {
    err << "pawarena-wire: bad hex input: " << e.what() << "\n";
    return 1;
  }

  // The message types are set up before any bytes are fed, since the handler below asks
  // PBReflector for an instance by identifier.
  net::PBReflector::Clear();
  net::Protocol::InitProtoMsg();
  std::size_t frames = 0;
  // Lines are written as frames arrive, so those before a break in the stream are still printed. A
  // frame that doesn't parse is neither printed nor counted, and one without a message instance
  // prints just its identifier and code.
  net::ZoTransfer transfer([&](Bytes&& frame) {
    auto parsed = net::ZoNetwork::ProcessReceivedMessage(frame);
    if (!parsed) return;
    ++frames;
    out << parsed->id << " " << parsed->code;
    if (net::MessagePtr message = net::PBReflector::MakeInstance(parsed->id, parsed->body)) {
      std::string json;
      if (!google::protobuf::util::MessageToJsonString(*message, &json).ok()) json = "?";
      out << " " << json;
    }
    out << "\n";
  });
  try {
    transfer.ProcessBytes(stream.data(), 0, static_cast<int>(stream.size()));
  } catch (const net::FrameError& e) {
    err << "pawarena-wire: broken stream after " << frames << " frame(s): " << e.what() << "\n";
    return 1;
  }
  // The whole input has been fed by now, so held-back bytes mean that the last frame was cut off.
  if (transfer.pendingBytes() > 0) {
    err << "pawarena-wire: broken stream after " << frames << " frame(s): it ends inside a frame ("
        << transfer.pendingBytes() << " byte(s) of it read)\n";
    return 1;
  }
  return 0;
}

}  // namespace

int RunWire(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  CLI::App app("Builds client-to-server frames and reads server-to-client streams.", "pawarena-wire");
  app.require_subcommand(1);

  auto* encode = app.add_subcommand("encode", "print the client-to-server frame of one message as hex");
  std::uint32_t id = 0;
  std::string type, json;
  // The identifier field of a frame is 16 bits wide.
  encode->add_option("--id", id, "message identifier")->required()->check(CLI::Range(0u, 65535u));
  encode->add_option("--type", type, "body type, a message of Player.proto")->required();
  encode->add_option("--json", json, "the body in protobuf's JSON mapping")->required();

  auto* decode = app.add_subcommand("decode", "read a server-to-client stream on standard input");
  bool hex = false;
  decode->add_flag("--hex", hex, "the input is hex text, not raw bytes");

  // This overload of CLI11's parse takes the arguments in reverse order and consumes them from the
  // back.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    err << "pawarena-wire: " << e.what() << "\n" << app.help();
    return 1;
  }
  if (encode->parsed()) return Encode(id, type, json, out, err);
  // require_subcommand(1) lets parsing succeed with exactly one subcommand, so this must be
  // decode.
  return Decode(hex, in, out, err);
}

}  // namespace wire
