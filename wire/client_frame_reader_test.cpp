/*
 * Tests the reader mainly through one property: the frames delivered must not depend on how the
 * stream is cut into chunks. One test cuts a fixed valid stream, and another cuts random streams
 * that may fail and compares them with a reader fed in one go. The remaining tests pin the length
 * limits and the permanent failure. Fixed seeds keep the generated input repeatable.
 */
#include "wire/client_frame_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace wire {
namespace {

// Owns a copy of the body, because the view given to the handler doesn't outlive the call.
struct Frame {
  uint16_t id;
  std::string body;
  bool operator==(const Frame&) const = default;
};

std::string ClientFrame(uint16_t id, const std::string& body) {
  std::string out;
  EXPECT_EQ(EncodeClientFrame(id, body, out), FrameStatus::Ok);
  return out;
}

FrameStatus Feed(ClientFrameReader& reader, const std::string& bytes) {
  return reader.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(ClientFrameReaderTest, AnySplitOfTheStreamGivesTheSameFrames) {
  // Empty bodies at both ends test frames that complete with their identifier. The literal is
  // split before "abc" because those letters are hex digits and would be read as part of the \x03
  // escape.
  const std::vector<Frame> frames = {{4097, ""},
                                     {1, std::string("\x0a\x03"
                                                     "abc"
                                                     "\x2a\x03tap",
                                                     10)},
                                     {4869, std::string(3000, 'q')},
                                     {4871, ""}};
  std::string stream;
  for (const auto& f : frames) stream += ClientFrame(f.id, f.body);

  std::mt19937 random(7);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<Frame> got;
    ClientFrameReader reader([&](uint16_t id, std::string_view body) { got.push_back({id, std::string(body)}); });
    size_t pos = 0;
    while (pos < stream.size()) {
      // Trial 0 feeds single bytes, which cuts between the two length bytes and inside the
      // identifier. Later chunks are at most 700 bytes, so the 3000-byte body always spans several
      // calls.
      size_t chunk = trial == 0 ? 1 : std::uniform_int_distribution<size_t>(1, 700)(random);
      chunk = std::min(chunk, stream.size() - pos);
      ASSERT_EQ(reader.Feed(reinterpret_cast<const uint8_t*>(stream.data() + pos), chunk), FrameStatus::Ok);
      pos += chunk;
    }
    EXPECT_EQ(got, frames) << "trial " << trial;
    // Nothing may be held back when the stream ends on a frame boundary.
    EXPECT_EQ(reader.pending(), 0u);
  }
}

TEST(ClientFrameReaderTest, ARefusedLengthFailsForGood) {
  struct Case {
    std::string name;
    std::string bad;
    size_t max_length;
    FrameStatus status;
  };
  // 0x0101 is 257, one above the limit of 0x100. Lengths 0 and 1 are too small to hold the two
  // identifier bytes.
  const std::vector<Case> cases = {
      {"length zero", std::string("\x00\x00", 2), kMaxFrameLength, FrameStatus::ShortLength},
      {"length one", std::string("\x00\x01", 2), kMaxFrameLength, FrameStatus::ShortLength},
      {"above the largest frame", std::string("\x01\x01", 2), 0x100, FrameStatus::LongLength},
      {"largest 16-bit length above a lower limit", std::string("\xff\xff", 2), 4096, FrameStatus::LongLength},
  };
  for (const auto& c : cases) {
    int delivered = 0;
    ClientFrameReader reader([&](uint16_t, std::string_view) { ++delivered; }, c.max_length);
    // The bad length sits between two valid frames: the first proves that delivery worked, the
    // second that it stopped.
    const std::string stream = ClientFrame(4097, "") + c.bad + ClientFrame(4097, "");
    EXPECT_EQ(Feed(reader, stream), c.status) << c.name;
    EXPECT_TRUE(reader.failed()) << c.name;
    EXPECT_EQ(reader.status(), c.status) << c.name;
    EXPECT_EQ(delivered, 1) << c.name << ": the frame before the fault is delivered, nothing after it";
    // These four bytes are a whole valid frame, yet a failed reader must return the old status and
    // ignore them.
    EXPECT_EQ(Feed(reader, stream.substr(0, 4)), c.status) << c.name;
    EXPECT_EQ(delivered, 1) << c.name;
  }
}

TEST(ClientFrameReaderTest, TheLargestLengthTakenIsAFrame) {
  std::vector<Frame> got;
  ClientFrameReader reader([&](uint16_t id, std::string_view body) { got.push_back({id, std::string(body)}); }, 0x100);
  // The length field counts the identifier, so a body of 254 bytes gives 256, exactly the limit.
  EXPECT_EQ(Feed(reader, ClientFrame(9, std::string(0x100 - 2, 'b'))), FrameStatus::Ok);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].body.size(), 0x100u - 2);
}

// Random streams: whatever the bytes, every split gives the frames of the stream fed whole,
// and once the reader fails nothing more comes out of it.
TEST(ClientFrameReaderTest, RandomStreamsGiveTheSameFramesUnderEverySplit) {
  std::mt19937 random(11);
  int failedStreams = 0;
  int deliveredFrames = 0;
  for (int trial = 0; trial < 500; ++trial) {
    std::string stream;
    // Mostly well-formed frames with short bodies, so that the random tail has something to cut.
    const int frames = std::uniform_int_distribution<int>(0, 6)(random);
    for (int f = 0; f < frames; ++f) {
      std::string body(std::uniform_int_distribution<size_t>(0, 40)(random), '\0');
      for (auto& b : body) b = static_cast<char>(random());
      stream += ClientFrame(static_cast<uint16_t>(random()), body);
    }
    // Every third stream carries a length below the header at a frame boundary.
    if (trial % 3 == 0) stream += std::string("\x00", 1) + static_cast<char>(random() % 2);
    // Two random bytes usually give a length beyond the 300 bytes of tail, so most tails end as an
    // unfinished frame. With the default limit, just the lengths 0 and 1 are refused.
    std::string tail(std::uniform_int_distribution<size_t>(0, 300)(random), '\0');
    for (auto& b : tail) b = static_cast<char>(random());
    stream += tail;
    const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());

    std::vector<Frame> whole;
    // Fed in one call, this reader sets the expected frames and the expected outcome for the
    // splits below.
    ClientFrameReader reference([&](uint16_t id, std::string_view body) { whole.push_back({id, std::string(body)}); });
    reference.Feed(bytes, stream.size());
    failedStreams += reference.failed();
    deliveredFrames += static_cast<int>(whole.size());

    for (int split = 0; split < 4; ++split) {
      std::vector<Frame> got;
      bool failed = false;
      size_t afterFailure = 0;
      ClientFrameReader reader([&](uint16_t id, std::string_view body) {
        // The flag is set after Feed returns, so frames completed earlier in the failing call
        // don't count as late ones.
        if (failed) ++afterFailure;
        got.push_back({id, std::string(body)});
      });
      // Feeding goes on after a failure on purpose, to show that later chunks deliver nothing.
      for (size_t pos = 0; pos < stream.size();) {
        const size_t chunk = std::min(std::uniform_int_distribution<size_t>(1, 64)(random), stream.size() - pos);
        const bool ok = reader.Feed(bytes + pos, chunk) == FrameStatus::Ok;
        // The returned status and failed() must agree on each call, including those after the
        // failure.
        EXPECT_EQ(ok, !reader.failed());
        failed = failed || reader.failed();
        pos += chunk;
      }
      EXPECT_EQ(got, whole) << "trial " << trial << " split " << split;
      EXPECT_EQ(reader.failed(), reference.failed()) << "trial " << trial;
      EXPECT_EQ(afterFailure, 0u) << "trial " << trial;
    }
  }
  // The generator reaches both outcomes, so both halves of the property are exercised.
  EXPECT_GT(failedStreams, 0);
  // Some streams must survive to their end. There are 0 to 6 whole frames per stream, about 1500
  // over all trials, so the bound of 500 below leaves a wide margin.
  EXPECT_LT(failedStreams, 500);
  EXPECT_GT(deliveredFrames, 500);
}

}  // namespace
}  // namespace wire
