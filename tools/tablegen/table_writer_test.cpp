/*
 * Checks the writer against exact bytes and then against config::TableReader, so that an error
 * shared by both sides still shows up in the byte comparison. Each round trip also requires the
 * reader to end with nothing left over.
 */
#include "tools/tablegen/table_writer.h"

#include <gtest/gtest.h>

#include <limits>

#include "client/config/table_reader.h"

namespace tablegen {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(TableWriter, CompactIntegersTakeTheShortestFormAndReadBack) {
  struct Case {
    std::int32_t value;
    Bytes bytes;
  };
  // The values sit on both sides of each length boundary: 127 takes one byte and 128 takes two.
  // Negative numbers are written as their unsigned pattern, so -1 takes the full five bytes.
  const std::vector<Case> cases = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x80, 0x80}},
      {300, {0x81, 0x2C}},
      {0x3FFF, {0xBF, 0xFF}},
      {16384, {0xC0, 0x40, 0x00}},
      {0x1FFFFF, {0xDF, 0xFF, 0xFF}},
      {0x200000, {0xE0, 0x20, 0x00, 0x00}},
      {0x0FFFFFFF, {0xEF, 0xFF, 0xFF, 0xFF}},
      {0x10000000, {0xF0, 0x10, 0x00, 0x00, 0x00}},
      {INT32_MAX, {0xF0, 0x7F, 0xFF, 0xFF, 0xFF}},
      {-1, {0xF0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {INT32_MIN, {0xF0, 0x80, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    TableWriter writer;
    writer.WriteInt(c.value);
    EXPECT_EQ(writer.bytes(), c.bytes) << c.value;
    config::TableReader reader(writer.bytes(), "t");
    EXPECT_EQ(reader.ReadInt(), c.value);
    EXPECT_EQ(reader.remaining(), 0u);
  }
}

TEST(TableWriter, StringsAndFloatsReadBack) {
  TableWriter writer;
  writer.WriteString("abc");
  writer.WriteString("");
  writer.WriteFloat(1.5f);
  // 200 is above 127, so this length prefix takes two bytes, 0x80 0xC8.
  writer.WriteString(std::string(200, 'x'));
  writer.WriteFloat(-std::numeric_limits<float>::denorm_min());
  // Nine bytes cover "abc" (1 + 3), the empty string (1) and 1.5f (4), whose pattern is
  // 0x3FC00000.
  EXPECT_EQ(Bytes(writer.bytes().begin(), writer.bytes().begin() + 9),
            (Bytes{0x03, 'a', 'b', 'c', 0x00, 0x00, 0x00, 0xC0, 0x3F}));
  config::TableReader reader(writer.bytes(), "t");
  EXPECT_EQ(reader.ReadString(), "abc");
  EXPECT_EQ(reader.ReadString(), "");
  EXPECT_EQ(reader.ReadFloat(), 1.5f);
  EXPECT_EQ(reader.ReadString(), std::string(200, 'x'));
  EXPECT_EQ(reader.ReadFloat(), -std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(reader.remaining(), 0u);
}

}  // namespace
}  // namespace tablegen
