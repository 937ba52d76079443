/*
 * Checks that rows survive encoding and decoding, that bad sources fail with a message pointing at
 * the fault, and that the decoder throws on broken bytes. The tests share one schema, which Table
 * parses on its first call. Error texts are matched in part, so rewording a message in the codec
 * can break a test here.
 */
#include "tools/tablegen/table_codec.h"

#include <gtest/gtest.h>

#include "client/config/table_error.h"
#include "tools/tablegen/source_error.h"

namespace tablegen {
namespace {

// Covers all four field kinds, with a list inside a list to exercise the recursion. Id comes first
// because Schema::Parse refuses any other order.
const char* kSchema = R"({"tables": [
  {"group": "pet", "table": "TbPetAttr", "row": "PetAttr", "file": "pet_tbpetattr", "typeId": -1722932799,
   "fields": [{"name": "Id", "type": "int"}, {"name": "Name", "type": "string"},
              {"name": "X", "type": "float"}, {"name": "AffArgs", "type": "list<list<int>>"}]}]})";

// The static schema lives until the program ends, so the returned reference stays valid.
const TableSchema& Table() {
  static const Schema schema = Schema::Parse(kSchema, "schema");
  return schema.tables[0];
}

TEST(TableCodec, EncodedRowsDecodeToTheSameFields) {
  // 1.5 and -0.25 are exact in binary, so they print the same after the trip through float. The
  // "_note" key must be gone afterwards, and the empty string and list check the zero counts.
  const auto rows = nlohmann::json::parse(R"([
    {"Id": 5712, "Name": "小猫", "X": 1.5, "AffArgs": [[4, 2], [13, -1]], "_note": "skipped"},
    {"Id": -3, "Name": "", "X": -0.25, "AffArgs": []}])");
  const std::vector<std::uint8_t> bytes = EncodeTable(Table(), rows, "src.json");
  // The first byte is the row count, here two rows.
  EXPECT_EQ(bytes[0], 0x02);
  const nlohmann::ordered_json back = DecodeTable(Table(), bytes, "pet_tbpetattr");
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].dump(), R"({"Id":5712,"Name":"小猫","X":1.5,"AffArgs":[[4,2],[13,-1]]})");
  EXPECT_EQ(back[1].dump(), R"({"Id":-3,"Name":"","X":-0.25,"AffArgs":[]})");
}

TEST(TableCodec, BadSourcesNameTheRowAndField) {
  struct Case {
    const char* rows;
    const char* message;
  };
  // Each case breaks one rule and gives a piece of the expected message. 2147483648 is one more
  // than a 32-bit int holds, and 1e300 is a valid double but far above float's maximum of about
  // 3.4e38.
  const std::vector<Case> cases = {
      {R"({"Id": 1})", "a list of rows"},
      {R"([{"Id": 1, "Name": "a", "X": 1}])", "row 1: field \"AffArgs\" is missing"},
      {R"([{"Id": 1, "Name": "a", "X": 1, "AffArgs": [], "Extra": 0}])", "unknown field \"Extra\""},
      {R"([{"Id": 2147483648, "Name": "a", "X": 1, "AffArgs": []}])", "row 1 Id: 2147483648 does not fit"},
      {R"([{"Id": 1.5, "Name": "a", "X": 1, "AffArgs": []}])", "row 1 Id: an int is expected"},
      {R"([{"Id": 1, "Name": 3, "X": 1, "AffArgs": []}])", "row 1 Name: a string is expected"},
      {R"([{"Id": 1, "Name": "a", "X": 1e300, "AffArgs": []}])", "does not fit a float"},
      {R"([{"Id": 1, "Name": "a", "X": 1, "AffArgs": [[1, "2"]]}])", "row 1 AffArgs[0][1]: an int"},
      {R"([{"Id": 1, "Name": "a", "X": 1, "AffArgs": []}, {"Id": 1, "Name": "b", "X": 1, "AffArgs": []}])",
       "row 2: Id 1 is used twice"},
  };
  for (const Case& c : cases) {
    try {
      EncodeTable(Table(), nlohmann::json::parse(c.rows), "src.json");
      // Reached only if nothing was thrown; it records the failure and lets the loop go on to the
      // other cases.
      ADD_FAILURE() << c.rows << " encoded";
    } catch (const SourceError& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find("src.json"), std::string::npos) << text;
      EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
  }
}

TEST(TableCodec, DecodingRefusesWhatTheClientRefuses) {
  const auto rows = nlohmann::json::parse(R"([{"Id": 1, "Name": "a", "X": 1, "AffArgs": [[1]]}])");
  std::vector<std::uint8_t> bytes = EncodeTable(Table(), rows, "src.json");
  // Cuts into the innermost int, the last value written, so the reader runs out of input.
  bytes.pop_back();
  EXPECT_THROW(DecodeTable(Table(), bytes, "f"), config::TableLoadError);
  // Written by hand because EncodeTable refuses repeated Ids and so could not produce these bytes.
  const std::vector<std::uint8_t> twice = {0x02, 0x01, 0x00, 0, 0, 0, 0, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0x00};
  EXPECT_THROW(DecodeTable(Table(), twice, "f"), config::TableLoadError);
}

}  // namespace
}  // namespace tablegen
