/*
 * Pins the byte layout of server frames and checks that the client reader gives the same frames
 * however the stream is cut. The reader tests build their input with ClientFrame, and random input
 * and short lengths cover the malformed side.
 */
#include "server/frame_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace pawarena::server {
namespace {

struct Frame {
  uint16_t id;
  std::string body;
  bool operator==(const Frame&) const = default;
};

// Builds what a client would send. Identifier 4097 (0x1001) with an empty body becomes 00 02 01
// 10: the length is high byte first, the identifier low byte first.
std::string ClientFrame(uint16_t id, const std::string& body) {
  const size_t length = body.size() + 2;
  std::string out;
  out.push_back(static_cast<char>(length >> 8));
  out.push_back(static_cast<char>(length & 0xFF));
  out.push_back(static_cast<char>(id & 0xFF));
  out.push_back(static_cast<char>(id >> 8));
  return out + body;
}

TEST(ServerFrameTest, HeaderLayout) {
  struct Case {
    uint16_t id;
    uint16_t code;
    std::string body;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {4871, 0, "", std::string("\x06\x00\x07\x13\x00\x00", 6)},
      {256, 16, "\x08\x01", std::string("\x08\x00\x00\x01\x10\x00\x08\x01", 8)},
      {4097, 0x0102, "", std::string("\x06\x00\x01\x10\x02\x01", 6)},
  };
  for (const auto& c : cases) {
    std::string out;
    ASSERT_TRUE(EncodeServerFrame(c.id, c.code, c.body, out));
    EXPECT_EQ(out, c.expected) << c.id;
  }
}

TEST(ServerFrameTest, LargestBodyFitsAndOneMoreIsRefused) {
  std::string out;
  ASSERT_TRUE(EncodeServerFrame(1, 0, std::string(kMaxServerBody, 'x'), out));
  EXPECT_EQ(static_cast<uint8_t>(out[0]), 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(out[1]), 0xFF);
  // Filled beforehand to show that a refusal leaves the output as it was.
  std::string refused = "kept";
  EXPECT_FALSE(EncodeServerFrame(1, 0, std::string(kMaxServerBody + 1, 'x'), refused));
  EXPECT_EQ(refused, "kept");
}

TEST(ClientFrameReaderTest, AnySplitOfTheStreamGivesTheSameFrames) {
  // The 3000-byte body is longer than the largest chunk of 700, so it has to be put together over
  // several calls. The literal is split before abc because those letters would be read as part of
  // the hex escape.
  const std::vector<Frame> frames = {
      {4097, ""}, {1, std::string("\x0a\x03" "abc" "\x2a\x03tap", 10)}, {4869, std::string(3000, 'q')}, {4871, ""}};
  std::string stream;
  for (const auto& f : frames) stream += ClientFrame(f.id, f.body);

  std::mt19937 random(7);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<Frame> got;
    ClientFrameReader reader([&](uint16_t id, std::string_view body) { got.push_back({id, std::string(body)}); });
    size_t pos = 0;
    while (pos < stream.size()) {
      // Trial 0 feeds single bytes, which also splits each length field; the others draw chunks of
      // 1 to 700 bytes.
      size_t chunk = trial == 0 ? 1 : std::uniform_int_distribution<size_t>(1, 700)(random);
      chunk = std::min(chunk, stream.size() - pos);
      ASSERT_TRUE(reader.Feed(reinterpret_cast<const uint8_t*>(stream.data() + pos), chunk));
      pos += chunk;
    }
    EXPECT_EQ(got, frames) << "trial " << trial;
    EXPECT_EQ(reader.pending(), 0u);
  }
}

TEST(ClientFrameReaderTest, LengthBelowTwoFailsForGood) {
  for (std::string bad : {std::string("\x00\x00", 2), std::string("\x00\x01", 2)}) {
    int delivered = 0;
    ClientFrameReader reader([&](uint16_t, std::string_view) { ++delivered; });
    // A good frame stands on each side of the bad length, so exactly one delivery is expected.
    std::string stream = ClientFrame(4097, "") + bad + ClientFrame(4097, "");
    EXPECT_FALSE(reader.Feed(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(delivered, 1) << "the frame before the fault is delivered, nothing after it";
    // These four bytes are a complete valid frame, refused only because the reader has already
    // failed.
    EXPECT_FALSE(reader.Feed(reinterpret_cast<const uint8_t*>(stream.data()), 4));
    EXPECT_EQ(delivered, 1);
  }
}

TEST(ClientFrameReaderTest, RandomBytesNeverCrash) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 500; ++trial) {
    std::vector<uint8_t> bytes(std::uniform_int_distribution<size_t>(0, 300)(random));
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    // 65533 is the largest 16-bit length less the two identifier bytes.
    ClientFrameReader reader([](uint16_t, std::string_view body) { ASSERT_LE(body.size(), 65533u); });
    reader.Feed(bytes.data(), bytes.size());
  }
}

}  // namespace
}  // namespace pawarena::server
