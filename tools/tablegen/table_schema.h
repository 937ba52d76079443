#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tablegen {

// A field's type: int, float, string or list<T> (lists of lists included).
struct FieldType {
  enum class Kind { Int, Float, String, List };
  Kind kind = Kind::Int;
  std::shared_ptr<const FieldType> element;  // for lists

  static FieldType Parse(const std::string& text);  // throws SourceError
  std::string Text() const;
};

struct FieldSchema {
  std::string name;
  FieldType type;
};

struct TableSchema {
  std::string group;  // namespace below cfg: "pet"
  std::string table;  // "TbPet"
  std::string row;    // "Pet"
  std::string file;   // "pet_tbpet"
  std::int32_t typeId = 0;
  std::vector<FieldSchema> fields;

  std::string RegisteredName() const { return group + "." + table; }
};

struct Schema {
  std::vector<TableSchema> tables;  // in load order

  // Parses the schema file's JSON text; `origin` names it in errors. Throws SourceError.
  static Schema Parse(const std::string& text, const std::string& origin);
  const TableSchema* Find(const std::string& table) const;
};

// "PetAttr" -> "pet_attr": file names of the generated code.
std::string SnakeCase(const std::string& name);

}  // namespace tablegen
