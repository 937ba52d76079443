/*
 * Checks the parsing of field types, the schemas that have to be refused, and the file names made
 * from type names.
 */
#include "tools/tablegen/table_schema.h"

#include <gtest/gtest.h>

#include "tools/tablegen/source_error.h"

namespace tablegen {
namespace {

TEST(TableSchema, FieldTypesNest) {
  EXPECT_EQ(FieldType::Parse("list<list<int>>").Text(), "list<list<int>>");
  EXPECT_EQ(FieldType::Parse("list<string>").element->kind, FieldType::Kind::String);
  // Type names are matched exactly, including case, and a list needs both an element type and its
  // closing bracket.
  for (const char* bad : {"long", "list<>", "list<int", "List<int>", ""}) {
    EXPECT_THROW(FieldType::Parse(bad), SourceError) << bad;
  }
}

TEST(TableSchema, RefusesSchemasThatCouldNotGenerateCode) {
  // Valid members shared by most cases below, so that each case shows little more than its own
  // mistake.
  const std::string ok = R"("group": "pet", "row": "Pet", "typeId": 1)";
  const std::vector<std::string> bad = {
      R"({"tables": {}})",
      R"({"tables": [{)" + ok + R"(, "table": "TbPet", "file": "f", "fields": [{"name": "Name", "type": "string"}]}]})",
      R"({"tables": [{)" + ok + R"(, "table": "TbPet", "file": "f", "fields": []}]})",
      R"({"tables": [{)" + ok + R"(, "table": "Tb Pet", "file": "f", "fields": [{"name": "Id", "type": "int"}]}]})",
      R"({"tables": [{)" + ok + R"(, "table": "TbPet", "file": "f", "fields": [{"name": "Id", "type": "int"},
          {"name": "Id", "type": "int"}]}]})",
      R"({"tables": [{"group": "pet", "row": "Pet", "typeId": 4294967296, "table": "TbPet", "file": "f",
          "fields": [{"name": "Id", "type": "int"}]}]})",
      R"({"tables": [{)" + ok + R"(, "table": "TbPet", "file": "f", "fields": [{"name": "Id", "type": "int"}]},
          {)" +
          ok + R"(, "table": "TbPet", "file": "g", "fields": [{"name": "Id", "type": "int"}]}]})",
  };
  // Only the exception's type is checked, not its message. A new case must therefore be valid
  // apart from the one mistake, or it would pass for the wrong reason.
  for (const std::string& text : bad) EXPECT_THROW(Schema::Parse(text, "s"), SourceError) << text;
}

TEST(TableSchema, SnakeCaseNamesTheGeneratedFiles) {
  EXPECT_EQ(SnakeCase("PetAttr"), "pet_attr");
  // Two inner capitals, so each of them must get its own underscore.
  EXPECT_EQ(SnakeCase("TbHatPet"), "tb_hat_pet");
  EXPECT_EQ(SnakeCase("Pet"), "pet");
}

}  // namespace
}  // namespace tablegen
