/*
 * Converts table rows between JSON and a compact binary form, with the schema steering both
 * directions. The binary holds a row count and then the values in field order, without names or
 * type marks, so it can only be read with the schema it was written with. EncodeValue and
 * DecodeValue are mirror images and have to change together. Both directions refuse a repeated Id.
 */
#include "tools/tablegen/table_codec.h"

#include <cmath>
#include <limits>
#include <set>

#include "client/config/table_reader.h"
#include "tools/tablegen/source_error.h"
#include "tools/tablegen/table_writer.h"

namespace tablegen {

namespace {

// Checks a value against its type before writing it, and calls itself for list elements. An error
// leaves by exception, so a half-filled writer never becomes a table.
void EncodeValue(TableWriter& writer, const FieldType& type, const nlohmann::json& value, const std::string& where) {
  switch (type.kind) {
    case FieldType::Kind::Int: {
      // A number written as 1.0 is a float to the JSON library and is refused, though it is whole.
      if (!value.is_number_integer()) throw SourceError(where + ": an int is expected");
      const auto v = value.get<std::int64_t>();
      // Unsigned values need their own test because the conversion above can wrap:
      // 18446744073709551615 becomes -1, which would pass the range check below.
      if (value.is_number_unsigned() && value.get<std::uint64_t>() > INT32_MAX) {
        throw SourceError(where + ": " + value.dump() + " does not fit a 32-bit int");
      }
      if (v < INT32_MIN || v > INT32_MAX) {
        throw SourceError(where + ": " + value.dump() + " does not fit a 32-bit int");
      }
      writer.WriteInt(static_cast<std::int32_t>(v));
      return;
    }
    case FieldType::Kind::Float: {
      if (!value.is_number()) throw SourceError(where + ": a number is expected");
      const double v = value.get<double>();
      // Tested before the cast, since converting a double beyond float's range is undefined.
      if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) {
        throw SourceError(where + ": " + value.dump() + " does not fit a float");
      }
      writer.WriteFloat(static_cast<float>(v));
      return;
    }
    case FieldType::Kind::String:
      if (!value.is_string()) throw SourceError(where + ": a string is expected");
      writer.WriteString(value.get_ref<const std::string&>());
      return;
    case FieldType::Kind::List:
      if (!value.is_array()) throw SourceError(where + ": a list is expected");
      // The count goes first because nothing marks the end of a list.
      writer.WriteCompactUint(static_cast<std::uint32_t>(value.size()));
      for (std::size_t i = 0; i < value.size(); ++i) {
        // The path grows with each level, so an error deep in a nested list reads like
        // "AffArgs[0][1]".
        EncodeValue(writer, *type.element, value[i], where + "[" + std::to_string(i) + "]");
      }
      return;
  }
}

nlohmann::ordered_json DecodeValue(config::TableReader& reader, const FieldType& type) {
  switch (type.kind) {
    case FieldType::Kind::Int:
      return reader.ReadInt();
    case FieldType::Kind::Float:
      return reader.ReadFloat();
    case FieldType::Kind::String:
      return reader.ReadString();
    case FieldType::Kind::List: {
      nlohmann::ordered_json list = nlohmann::ordered_json::array();
      const std::uint32_t count = reader.ReadCompactUint();
      for (std::uint32_t i = 0; i < count; ++i) list.push_back(DecodeValue(reader, *type.element));
      return list;
    }
  }
  return nullptr;
}

}  // namespace

std::vector<std::uint8_t> EncodeTable(const TableSchema& table, const nlohmann::json& rows, const std::string& origin) {
  if (!rows.is_array()) throw SourceError(origin + ": a list of rows is expected");
  TableWriter writer;
  writer.WriteCompactUint(static_cast<std::uint32_t>(rows.size()));
  std::set<std::int32_t> ids;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const nlohmann::json& row = rows[r];
    // Rows are counted from 1 in messages.
    const std::string where = origin + ": row " + std::to_string(r + 1);
    if (!row.is_object()) throw SourceError(where + ": an object is expected");
    // Unknown keys are looked for before missing fields, so a misspelled name is reported as
    // written rather than as a missing field.
    for (const auto& [key, value] : row.items()) {
      if (key.starts_with("_")) continue;
      bool known = false;
      for (const FieldSchema& field : table.fields) known = known || field.name == key;
      if (!known) throw SourceError(where + ": unknown field \"" + key + "\"");
    }
    // The schema sets the order, not the source: nlohmann::json keeps its keys sorted by name.
    for (const FieldSchema& field : table.fields) {
      auto value = row.find(field.name);
      if (value == row.end()) throw SourceError(where + ": field \"" + field.name + "\" is missing");
      EncodeValue(writer, field.type, *value, where + " " + field.name);
    }
    // Reading Id without a check relies on two earlier steps: Schema::Parse insists on an int
    // field named Id, and EncodeValue has just confirmed that this value is present and fits 32
    // bits.
    const auto id = row["Id"].get<std::int32_t>();
    if (!ids.insert(id).second) throw SourceError(where + ": Id " + std::to_string(id) + " is used twice");
  }
  return writer.Take();
}

nlohmann::ordered_json DecodeTable(const TableSchema& table, std::span<const std::uint8_t> bytes,
                                   const std::string& file) {
  config::TableReader reader(bytes, file);
  const std::uint32_t count = reader.ReadCompactUint();
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  std::set<std::int32_t> ids;
  for (std::uint32_t r = 0; r < count; ++r) {
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    // ordered_json keeps the order of insertion, which makes the output follow the schema. Each
    // read moves the reader on, so fields cannot be skipped or swapped.
    for (const FieldSchema& field : table.fields) row[field.name] = DecodeValue(reader, field.type);
    const auto id = row["Id"].get<std::int32_t>();
    if (!ids.insert(id).second) reader.Fail("two rows with Id " + std::to_string(id));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace tablegen
