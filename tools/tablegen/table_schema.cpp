/*
 * Turns the schema's JSON text into table and field descriptions, stopping with a SourceError at
 * the first problem. A Schema that Parse returns therefore keeps certain rules: its names are
 * identifiers, table and file names are unique, and each table starts with an int field Id. The
 * encoder and decoder rely on that Id without checking for it again. Field types are parsed
 * recursively, and Text gives back the text that Parse accepted.
 */
#include "tools/tablegen/table_schema.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <set>

#include "tools/tablegen/source_error.h"

namespace tablegen {

namespace {

// Accepts "Pet2" and "_x", refuses "2Pet", "Tb Pet" and the empty string. The casts are needed
// because the cctype functions are undefined for negative char values, which non-ASCII bytes can
// be.
bool IsIdentifier(const std::string& name) {
  if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
  for (char c : name) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  return true;
}

std::string RequireString(const nlohmann::json& object, const char* key, const std::string& where) {
  // On a JSON value that is not an object, find returns end, so a field entry such as a bare
  // number gets this same error.
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) {
    throw SourceError(where + ": \"" + key + "\" must be a string");
  }
  return it->get<std::string>();
}

std::string RequireIdentifier(const nlohmann::json& object, const char* key, const std::string& where) {
  std::string value = RequireString(object, key, where);
  if (!IsIdentifier(value)) throw SourceError(where + ": \"" + key + "\" is not a name: " + value);
  return value;
}

}  // namespace

FieldType FieldType::Parse(const std::string& text) {
  if (text == "int") return {Kind::Int, nullptr};
  if (text == "float") return {Kind::Float, nullptr};
  if (text == "string") return {Kind::String, nullptr};
  // "list<>" has exactly 6 characters, so the size test refuses a list without an element type.
  if (text.size() > 6 && text.starts_with("list<") && text.back() == '>') {
    // Cuts off the 5 characters of "list<" and the closing bracket: "list<list<int>>" has 15
    // characters and leaves the 9 of "list<int>", which is parsed in turn.
    auto element = std::make_shared<const FieldType>(Parse(text.substr(5, text.size() - 6)));
    return {Kind::List, std::move(element)};
  }
  throw SourceError("unknown field type \"" + text + "\"");
}

std::string FieldType::Text() const {
  switch (kind) {
    case Kind::Int:
      return "int";
    case Kind::Float:
      return "float";
    case Kind::String:
      return "string";
    case Kind::List:
      return "list<" + element->Text() + ">";
  }
  return {};
}

Schema Schema::Parse(const std::string& text, const std::string& origin) {
  nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_discarded()) throw SourceError(origin + ": not valid JSON");
  auto tables = root.find("tables");
  // Also catches a root that is not an object, since find then returns end.
  if (tables == root.end() || !tables->is_array()) throw SourceError(origin + ": \"tables\" must be a list");

  Schema schema;
  std::set<std::string> tableNames, fileNames;
  for (std::size_t t = 0; t < tables->size(); ++t) {
    const nlohmann::json& entry = (*tables)[t];
    // Errors give the table's position, counted from 1, until its name has been read; after that
    // they give the name.
    std::string where = origin + ": table " + std::to_string(t + 1);
    if (!entry.is_object()) throw SourceError(where + " must be an object");
    TableSchema table;
    table.group = RequireIdentifier(entry, "group", where);
    table.table = RequireIdentifier(entry, "table", where);
    table.row = RequireIdentifier(entry, "row", where);
    table.file = RequireIdentifier(entry, "file", where);
    where = origin + ": " + table.table;
    auto typeId = entry.find("typeId");
    // The range is tested on the JSON value, before the conversion, so 4294967296 is refused
    // instead of being cut to 0.
    if (typeId == entry.end() || !typeId->is_number_integer() || *typeId < INT32_MIN || *typeId > INT32_MAX) {
      throw SourceError(where + ": \"typeId\" must be a 32-bit integer");
    }
    table.typeId = typeId->get<std::int32_t>();
    if (!tableNames.insert(table.table).second) throw SourceError(where + ": named twice");
    // Two tables with one file name would read the same source and overwrite each other's output
    // in Build.
    if (!fileNames.insert(table.file).second) throw SourceError(where + ": file " + table.file + " used twice");

    auto fields = entry.find("fields");
    if (fields == entry.end() || !fields->is_array() || fields->empty()) {
      throw SourceError(where + ": \"fields\" must be a non-empty list");
    }
    std::set<std::string> fieldNames;
    for (const nlohmann::json& f : *fields) {
      FieldSchema field;
      field.name = RequireIdentifier(f, "name", where);
      try {
        field.type = FieldType::Parse(RequireString(f, "type", where + "." + field.name));
      } catch (const SourceError& e) {
        // FieldType::Parse sees only the type's text, so the table and field are added to its
        // message here.
        throw SourceError(where + "." + field.name + ": " + e.what());
      }
      if (!fieldNames.insert(field.name).second) throw SourceError(where + ": field " + field.name + " twice");
      table.fields.push_back(std::move(field));
    }
    // The list is known not to be empty here, so the first element exists. EncodeTable and
    // DecodeTable read Id as a 32-bit int from every row and depend on this check.
    if (table.fields[0].name != "Id" || table.fields[0].type.kind != FieldType::Kind::Int) {
      throw SourceError(where + ": the first field must be \"Id\" of type int");
    }
    schema.tables.push_back(std::move(table));
  }
  return schema;
}

// Compares the bare table name, with case, without the group. The pointer leads into tables, so it
// is valid only while the schema lives and that list is unchanged; null means no match.
const TableSchema* Schema::Find(const std::string& table) const {
  for (const TableSchema& t : tables) {
    if (t.table == table) return &t;
  }
  return nullptr;
}

std::string SnakeCase(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (std::isupper(static_cast<unsigned char>(c))) {
      // An underscore goes only between a lower-case letter or digit and a capital: "Pet2Attr"
      // gives "pet2_attr", but a run of capitals stays together, so "HTTPPet" gives "httppet".
      if (i > 0 && (std::islower(static_cast<unsigned char>(name[i - 1])) ||
                    std::isdigit(static_cast<unsigned char>(name[i - 1])))) {
        out += '_';
      }
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace tablegen
