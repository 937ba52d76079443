/*
 * Feeds hand-written bytes to TableReader and checks the decoded values, how far the position
 * moved and how cut input fails. Scalars come first, then lists built from them through ReadList,
 * and last each prefix of a value. The failure cases expect TableLoadError, the one error a table
 * load has to deal with for short data.
 */
#include "client/config/table_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "client/config/table_error.h"

namespace config {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct CompactCase {
  Bytes bytes;
  std::uint32_t value;
};

// The leading one bits of the first byte give the length: none for one byte, then one more byte
// for each, up to five bytes. The remaining bits come high byte first, so 0x81 0x2C is 1 * 256 +
// 44 = 300.
TEST(TableReader, CompactIntegersDecodeByTheirFirstByte) {
  const std::vector<CompactCase> cases = {
      {{0x00}, 0},
      {{0x7F}, 127},
      {{0x80, 0x80}, 128},
      {{0x81, 0x2C}, 300},
      {{0xBF, 0xFF}, 0x3FFF},
      {{0xC0, 0x40, 0x00}, 16384},
      {{0xDF, 0xFF, 0xFF}, 0x1FFFFF},
      {{0xE0, 0x20, 0x00, 0x00}, 0x200000},
      {{0xEF, 0xFF, 0xFF, 0xFF}, 0x0FFFFFFF},
      {{0xF0, 0x10, 0x00, 0x00, 0x00}, 0x10000000},
      {{0xF0, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF},
      {{0xFF, 0x00, 0x00, 0x00, 0x01}, 1},  // the low bits of a five-byte head are ignored
      {{0x80, 0x05}, 5},                    // a longer form than needed still reads
  };
  for (const CompactCase& c : cases) {
    Bytes withTail = c.bytes;
    // The extra byte shows that a read stops at its own end: it must come back as the next value.
    withTail.push_back(0x2A);
    TableReader reader(withTail, "t");
    EXPECT_EQ(reader.ReadCompactUint(), c.value) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(reader.position(), c.bytes.size());
    EXPECT_EQ(reader.ReadCompactUint(), 0x2Au);
  }
}

TEST(TableReader, IntFieldsTakeTheBitPatternAsSigned) {
  // Three five-byte values, each a head 0xF0 and 32 bits high byte first. 0x80000000 taken as
  // signed is INT32_MIN.
  const Bytes bytes = {0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0x80, 0x00, 0x00, 0x00, 0xF0, 0x7F, 0xFF, 0xFF, 0xFF};
  TableReader reader(bytes, "t");
  EXPECT_EQ(reader.ReadInt(), -1);
  EXPECT_EQ(reader.ReadInt(), INT32_MIN);
  EXPECT_EQ(reader.ReadInt(), INT32_MAX);
}

TEST(TableReader, StringsAndFloats) {
  // A string's length counts bytes, not characters: the two Chinese characters take three UTF-8
  // bytes each, hence 0x06. Floats are four bytes, low byte first, unlike the integers: 00 00 C0
  // 3F is 0x3FC00000, or 1.5.
  const Bytes bytes = {0x03, 'a',  'b',  'c',  0x00, 0x06, 0xE5, 0xB0, 0x8F, 0xE7,
                       0x8C, 0xAB, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x80, 0xBF};
  TableReader reader(bytes, "t");
  EXPECT_EQ(reader.ReadString(), "abc");
  EXPECT_EQ(reader.ReadString(), "");
  EXPECT_EQ(reader.ReadString(), "小猫");
  EXPECT_EQ(reader.ReadFloat(), 1.5f);
  EXPECT_EQ(reader.ReadFloat(), -1.0f);
  EXPECT_EQ(reader.remaining(), 0u);
}

TEST(TableReader, ListsOfListsAndCountsBeyondTheBytesLeft) {
  const auto readInt = [](TableReader& r) { return r.ReadInt(); };
  const auto readInts = [&](TableReader& r) { return r.ReadList(readInt); };
  {
    // Two lists follow: 02 opens {4, 2} and 01 opens {13}. Then 00 is an empty list and 07 a plain
    // integer.
    const Bytes bytes = {0x02, 0x02, 0x04, 0x02, 0x01, 0x0D, 0x00, 0x07};
    TableReader reader(bytes, "t");
    EXPECT_EQ(reader.ReadList(readInts), (std::vector<std::vector<std::int32_t>>{{4, 2}, {13}}));
    EXPECT_TRUE(reader.ReadList(readInt).empty());  // an empty list is its count byte alone
    EXPECT_EQ(reader.ReadInt(), 7);
  }
  // Counts of a file cut inside a list, up to 0xFFFFFFFF over two bytes: the read fails
  // (rather than loading a shortened list) and reserves no more than the bytes left.
  for (const Bytes& bytes : std::vector<Bytes>{{0x03, 0x01, 0x02},
                                               {0xEF, 0xFF, 0xFF, 0xFF, 0x01, 0x02},
                                               {0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02},
                                               {0x09, 0x01, 0x81, 0x2C}}) {
    TableReader reader(bytes, "t");
    EXPECT_THROW(reader.ReadList(readInt), TableLoadError) << ::testing::PrintToString(bytes);
    // A new reader, because the failed read has used up bytes. Read as nested lists, 09 01 81 2C
    // gives one inner list {300} and then runs out at the second count.
    TableReader nested(bytes, "t");
    EXPECT_THROW(nested.ReadList(readInts), TableLoadError);
  }
  {
    const Bytes bytes = {0xEF, 0xFF, 0xFF, 0xFF, 0x01, 0x02};
    TableReader reader(bytes, "t");
    // The count claims 0x0FFFFFFF elements, but two bytes are left, so room for two is reserved.
    EXPECT_EQ(reader.ReservationFor(reader.ReadCompactUint()), 2u);
  }
}

TEST(TableReader, EveryValueCutShortFailsWithTheFileName) {
  struct Cut {
    const char* what;
    Bytes whole;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*read)(TableReader&);
  };
  const std::vector<Cut> cuts = {
      {"2-byte int", {0x81, 0x2C}, [](TableReader& r) { r.ReadInt(); }},
      {"3-byte int", {0xC0, 0x40, 0x00}, [](TableReader& r) { r.ReadInt(); }},
      {"4-byte int", {0xE0, 0x20, 0x00, 0x00}, [](TableReader& r) { r.ReadInt(); }},
      {"5-byte int", {0xF0, 0xFF, 0xFF, 0xFF, 0xFF}, [](TableReader& r) { r.ReadInt(); }},
      {"string", {0x03, 'a', 'b', 'c'}, [](TableReader& r) { r.ReadString(); }},
      {"string longer than the file", {0x81, 0x00, 'a'}, [](TableReader& r) { r.ReadString(); }},
      {"float", {0x00, 0x00, 0xC0, 0x3F}, [](TableReader& r) { r.ReadFloat(); }},
  };
  for (const Cut& cut : cuts) {
    // Lengths run from 0 to one less than the whole, so the empty file is tried too and the
    // complete value is not.
    for (std::size_t length = 0; length < cut.whole.size(); ++length) {
      const Bytes part(cut.whole.begin(), cut.whole.begin() + static_cast<std::ptrdiff_t>(length));
      TableReader reader(part, "pet_tbpet");
      try {
        cut.read(reader);
        // Reached only if the read did not throw.
        ADD_FAILURE() << cut.what << " read from " << length << " bytes";
      } catch (const TableLoadError& e) {
        EXPECT_EQ(e.file(), "pet_tbpet");
        EXPECT_NE(std::string(e.what()).find("pet_tbpet"), std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace config
