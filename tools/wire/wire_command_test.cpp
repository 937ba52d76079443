/*
 * Drives RunWire through string streams, as a user would through the command line, and compares
 * the exit status and both outputs. The encode cases fix the exact frame bytes, and the decode
 * cases feed hand-written server frames. The failure cases also check that lines for frames read
 * before a fault stay on standard output.
 */
#include "tools/wire/wire_command.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace wire {
namespace {

struct Result {
  int status;
  std::string out;
  std::string err;
};

Result Wire(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = RunWire(args, in, out, err);
  return {status, out.str(), err.str()};
}

TEST(WireCommandTest, EncodePrintsTheClientFrameAsHex) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // 4871 is 0x1307, sent low byte first as 07 13 after the big-endian length 00 02. The Login body
  // has 9 bytes, so its length field is 9 + 2 = 11, or 00 0b.
  const std::vector<Case> cases = {
      {{"encode", "--id", "4871", "--type", "MatchCancel", "--json", "{}"}, "00020713\n"},
      {{"encode", "--id", "4097", "--type", "MatchCancel", "--json", "{}"}, "00020110\n"},
      {{"encode", "--id", "1", "--type", "Login", "--json", R"({"account":"ab","channel":"tap"})"},
       "000b01000a0261622a03746170\n"},
      {{"encode", "--id", "4869", "--type", "Shopping", "--json", R"({"guid":"s","slot":2,"index":1})"},
       "000905130a017310021801\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[2]);
    const Result r = Wire(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(WireCommandTest, DecodePrintsOneLinePerFrame) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string out;
  };
  // PlayerInfo{coin: 7} under 4353 with code 3; the roll answer; StartTurn{round: 2}.
  const std::string hex = "0800 0111 0300 1807\n060007130000\n08002112 0000 1002";
  std::string raw;
  // Builds the raw form from the same text, so that both input modes must give the same output. A
  // digit is taken together with the one after it, which relies on no pair being split by white
  // space; the inner ++i steps over the second digit.
  for (std::size_t i = 0; i < hex.size(); ++i) {
    if (std::isxdigit(static_cast<unsigned char>(hex[i]))) {
      raw.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
      ++i;
    }
  }
  // 4871 has no message to print and ends after its code. The 4354 case below does have one, so an
  // empty body still prints as {}.
  const std::string expected = "4353 3 {\"coin\":7}\n4871 0\n4641 0 {\"round\":2}\n";
  const std::vector<Case> cases = {
      {"hex text", {"decode", "--hex"}, hex, expected},
      {"raw bytes", {"decode"}, raw, expected},
      {"registered type, empty body", {"decode", "--hex"}, "060002110000", "4354 0 {}\n"},
      {"nothing", {"decode", "--hex"}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Wire(c.args, c.input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(WireCommandTest, BadArgumentsAndBrokenStreamsExitWithOneAfterTheFramesRead) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string message;
  };
  // The bad hex cases leave the output empty because all the text is converted before any frame is
  // decoded. In "length below 6" a good frame comes first, so its line must appear and the count
  // in the message must be 1. In "cut short" the second frame announces 8 bytes and 4 arrive.
  const std::vector<Case> cases = {
      {"no command", {}, "", "", "pawarena-wire:"},
      {"unknown type",
       {"encode", "--id", "1", "--type", "Nope", "--json", "{}"},
       "",
       "",
       "unknown message type 'Nope'"},
      {"bad json", {"encode", "--id", "1", "--type", "Login", "--json", "{\"acc\":1}"}, "", "", "is not a Login"},
      {"id too large", {"encode", "--id", "65536", "--type", "Login", "--json", "{}"}, "", "", "--id"},
      {"missing json", {"encode", "--id", "1", "--type", "Login"}, "", "", "--json"},
      {"odd hex", {"decode", "--hex"}, "0600071300000", "", "odd number of hex digits"},
      {"not hex", {"decode", "--hex"}, "06zz", "", "not a hex digit"},
      {"length below 6",
       {"decode", "--hex"},
       "060007130000 0500 0111 00",
       "4871 0\n",
       "broken stream after 1 frame(s): frame of 5 bytes"},
      {"length below 2", {"decode", "--hex"}, "0100", "", "broken stream after 0 frame(s)"},
      {"cut short", {"decode", "--hex"}, "060007130000 0800 0111", "4871 0\n", "ends inside a frame (4 byte(s)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Wire(c.args, c.input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    // A substring is enough, since the usage text follows the reason when the arguments don't
    // parse.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace wire
