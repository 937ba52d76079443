/*
 * Checks that ZoTransfer rebuilds the same frames however the stream is cut, keeps to the given
 * range and throws on an impossible length. Frame() builds wire bytes, SampleFrames() and Concat()
 * turn them into a stream, and Collected feeds slices of it to a fresh ZoTransfer and records what
 * its callback gets.
 */
#include "client/net/zo_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "client/net/frame_error.h"

namespace net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Server-to-client frames: total length (little-endian, itself included), identifier, code, body.
Bytes Frame(std::uint16_t id, std::uint16_t code, const Bytes& body) {
  // The size counts the 6 header bytes: a 4-byte body gives 10. It must fit 16 bits, so a body may
  // have at most 65529 bytes.
  const auto length = static_cast<std::uint16_t>(6 + body.size());
  Bytes frame = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                 static_cast<std::uint8_t>(id),     static_cast<std::uint8_t>(id >> 8),
                 static_cast<std::uint8_t>(code),   static_cast<std::uint8_t>(code >> 8)};
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

// The callback captures `this`, so an instance must stay where it was built; a copy would still
// push into the first one's frames.
struct Collected {
  std::vector<Bytes> frames;
  ZoTransfer transfer{[this](Bytes&& frame) { frames.push_back(std::move(frame)); }};
  void Feed(const Bytes& stream, std::size_t from, std::size_t to) {
    transfer.ProcessBytes(stream.data(), static_cast<int>(from), static_cast<int>(to));
  }
};

// Frames of every shape: header only, a short body, a body longer than one 2048-byte read,
// and a frame whose length bytes hold a 0x00 and a high byte.
std::vector<Bytes> SampleFrames() {
  // With its header this frame has 3006 bytes, more than one read holds. The i * 7 pattern makes a
  // dropped or shifted byte show.
  Bytes big(3000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  // The last body of 250 bytes makes the length 256, sent as 0x00 0x01.
  return {Frame(0x1307, 0, {}), Frame(0x1101, 3, {0x0a, 0x02, 'p', '1'}), Frame(0x1224, 0, big),
          Frame(0x1001, 0xffff, Bytes(250, 0xab))};
}

Bytes Concat(const std::vector<Bytes>& frames) {
  Bytes all;
  for (const auto& f : frames) all.insert(all.end(), f.begin(), f.end());
  return all;
}

TEST(ZoTransferTest, AnySplitOfTheStreamGivesTheSameFrames) {
  const auto expected = SampleFrames();
  const Bytes stream = Concat(expected);

  // The stream has 6 + 10 + 3006 + 256 = 3278 bytes. Cuts at 0 and 3278 make one of the two calls
  // empty, and some others fall inside a length field.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    Collected c;
    c.Feed(stream, 0, cut);
    c.Feed(stream, cut, stream.size());
    ASSERT_EQ(c.frames, expected) << "cut at " << cut;
    EXPECT_EQ(c.transfer.transState(), TransState::readHead);
  }

  Collected oneByOne;
  for (std::size_t i = 0; i < stream.size(); ++i) oneByOne.Feed(stream, i, i + 1);
  EXPECT_EQ(oneByOne.frames, expected);

  // Chunks of the connection's read size, taken from a buffer that is reused (overwritten).
  Collected reused;
  Bytes buffer(2048);
  for (std::size_t at = 0; at < stream.size(); at += buffer.size()) {
    const std::size_t n = std::min(buffer.size(), stream.size() - at);
    std::copy(stream.begin() + static_cast<std::ptrdiff_t>(at), stream.begin() + static_cast<std::ptrdiff_t>(at + n),
              buffer.begin());
    reused.transfer.ProcessBytes(buffer.data(), 0, static_cast<int>(n));
    // A transfer that kept a pointer into buffer instead of copying would now see 0xee.
    std::fill(buffer.begin(), buffer.end(), 0xee);
  }
  EXPECT_EQ(reused.frames, expected);
}

TEST(ZoTransferTest, TwoWholeFramesAndOneByteOfAThird) {
  const auto frames = SampleFrames();
  const Bytes stream = Concat({frames[0], frames[1], frames[3]});
  // 6 + 10 + 1 = 17 bytes: the last one is the low half of the third length, so the state stays
  // readHead until the next call.
  const std::size_t firstCall = frames[0].size() + frames[1].size() + 1;

  Collected c;
  c.Feed(stream, 0, firstCall);
  ASSERT_EQ(c.frames.size(), 2u);
  EXPECT_EQ(c.frames[0], frames[0]);
  EXPECT_EQ(c.frames[1], frames[1]);
  EXPECT_EQ(c.transfer.transState(), TransState::readHead);

  c.Feed(stream, firstCall, stream.size());
  ASSERT_EQ(c.frames.size(), 3u);
  EXPECT_EQ(c.frames[2], frames[3]);
}

TEST(ZoTransferTest, OffsetAndLimitBoundTheBytesRead) {
  const Bytes frame = Frame(0x1307, 0, {});
  // 0xff 0xff would read as a length of 65535, so starting before offset 3 would yield no frame.
  // The limit passed below, 9, is an end index and not a count.
  Bytes padded = {0xff, 0xff, 0xff};
  padded.insert(padded.end(), frame.begin(), frame.end());
  padded.push_back(0xff);

  Collected c;
  c.Feed(padded, 3, 3 + frame.size());
  ASSERT_EQ(c.frames.size(), 1u);
  EXPECT_EQ(c.frames[0], frame);
  c.Feed(padded, 0, 0);  // nothing to read
  EXPECT_EQ(c.frames.size(), 1u);
}

TEST(ZoTransferTest, LengthFieldTooSmallForItselfIsAnError) {
  for (const Bytes& stream : {Bytes{0x00, 0x00, 0x01}, Bytes{0x01, 0x00}}) {
    Collected c;
    EXPECT_THROW(c.Feed(stream, 0, stream.size()), FrameError);
    EXPECT_TRUE(c.frames.empty());
  }
  // A frame of just its length field is whole; the parser, not the reassembler, refuses it.
  Collected lengthOnly;
  const Bytes stream = {0x02, 0x00};
  lengthOnly.Feed(stream, 0, 2);
  ASSERT_EQ(lengthOnly.frames.size(), 1u);
  EXPECT_EQ(lengthOnly.frames[0], stream);
}

}  // namespace
}  // namespace net
