/*
 * Feeds hand-written byte arrays to TableDecoder and checks the values it returns and the state it
 * is left in. One test covers complete input, the others failures from short data or from the
 * caller. The decoder keeps only a pointer to the bytes, so each array must outlive it.
 */
#include "wire/table_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace wire {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(TableDecoderTest, ReadsEveryKindOfValue) {
  // 0x81 0x2C is 0x01 << 8 | 0x2C = 300; 0xF0 with four 0xFF is 0xFFFFFFFF, so -1 as an int; the
  // float's bits are 0x3FC00000.
  const Bytes bytes = {0x81, 0x2C, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 'a',  'b', 'c',
                       0x00, 0x00, 0xC0, 0x3F, 0x02, 0x02, 0x04, 0x02, 0x01, 0x0D};
  TableDecoder d(bytes);
  EXPECT_EQ(d.ReadCompactUint(), 300u);
  EXPECT_EQ(d.ReadInt(), -1);
  EXPECT_EQ(d.ReadString(), "abc");
  EXPECT_EQ(d.ReadFloat(), 1.5f);
  EXPECT_EQ(d.ReadIntListList(), (std::vector<std::vector<std::int32_t>>{{4, 2}, {13}}));
  EXPECT_TRUE(d.ok());
  EXPECT_EQ(d.remaining(), 0u);
}

TEST(TableDecoderTest, TheFirstShortReadFailsItForGood) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::string error;
  };
  // The position moves only once a size check passes: 0xC0 needs three bytes and fails at byte 0,
  // while the string's length 5 is already consumed when its text falls short at byte 1.
  const std::vector<Case> cases = {
      {"nothing", {}, "the data ends inside a compact integer at byte 0 of 0"},
      {"cut integer", {0xC0, 0x01}, "the data ends inside a compact integer at byte 0 of 2"},
      {"cut string", {0x05, 'a', 'b'}, "the data ends inside a string at byte 1 of 3"},
  };
  for (const auto& c : cases) {
    TableDecoder d(c.bytes);
    d.ReadString();
    EXPECT_FALSE(d.ok()) << c.name;
    EXPECT_EQ(d.error(), c.error) << c.name;
    // Later reads give empty values, move nothing and keep the first reason.
    const std::size_t at = d.position();
    EXPECT_EQ(d.ReadInt(), 0) << c.name;
    EXPECT_EQ(d.ReadFloat(), 0.0f) << c.name;
    EXPECT_TRUE(d.ReadIntList().empty()) << c.name;
    EXPECT_EQ(d.position(), at) << c.name;
    EXPECT_EQ(d.error(), c.error) << c.name;
  }
}

TEST(TableDecoderTest, AListCutShortIsAFailureNotAShorterList) {
  // Counts beyond the bytes left, up to 0xFFFFFFFF: no shortened list, no oversized reservation.
  for (const Bytes& bytes : std::vector<Bytes>{{0x03, 0x01, 0x02},
                                               {0xEF, 0xFF, 0xFF, 0xFF, 0x01, 0x02},
                                               {0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02},
                                               {0x01, 0x02, 0x01}}) {
    // In the first three cases the data ends after one whole inner list, {2}; in the last the
    // inner list itself is cut.
    TableDecoder d(bytes);
    EXPECT_TRUE(d.ReadIntListList().empty()) << ::testing::PrintToString(bytes);
    EXPECT_FALSE(d.ok()) << ::testing::PrintToString(bytes);
  }
}

TEST(TableDecoderTest, ACallersFaultFailsItAndTheFirstReasonStays) {
  const Bytes bytes = {0x01, 0x02};
  TableDecoder d(bytes);
  EXPECT_EQ(d.ReadInt(), 1);
  d.Fail("id 1 twice");
  d.Fail("another");
  EXPECT_EQ(d.error(), "id 1 twice");
  // Byte 0x02 is still unread, so this 0 comes from the failed state, not from the end of the
  // data.
  EXPECT_EQ(d.ReadInt(), 0);
}

}  // namespace
}  // namespace wire
