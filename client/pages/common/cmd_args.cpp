/*
 * Reads the JSON arguments of a battle command into a CmdArgs. Parse takes the keys it knows and
 * leaves a missing or null one at its default. The helpers throw on a wrong type or range, and
 * Parse turns any such exception into an empty result with a message, so a caller gets complete
 * arguments or none. The pet is filled through protobuf reflection, by field name.
 */
#include "client/pages/common/cmd_args.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace common {
namespace {

using nlohmann::json;

// Derives from a standard exception so that the one catch in Parse handles both this and the JSON
// library's own errors.
struct BadArgs : std::runtime_error {
  using std::runtime_error::runtime_error;
};

template <typename Int>
Int ReadInt(const json& value, const std::string& key) {
  // Unsigned is tested first because the library also counts unsigned numbers as integers, and one
  // above the int64 range would not survive the signed read. For int32, 3000000000 is out of
  // range; for uint32 it fits. A number with a fraction part, even 1.0, is not accepted as an
  // integer.
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return static_cast<Int>(v);
  } else if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    // The sign is tested before the cast, since a negative value turned unsigned would become
    // huge: -1 is out of range for uint32.
    if constexpr (std::is_unsigned_v<Int>) {
      if (v >= 0 && static_cast<std::uint64_t>(v) <= std::numeric_limits<Int>::max()) return static_cast<Int>(v);
    } else if (v >= std::numeric_limits<Int>::min() && v <= std::numeric_limits<Int>::max()) {
      return static_cast<Int>(v);
    }
  } else {
    throw BadArgs("\"" + key + "\" is not an integer");
  }
  throw BadArgs("\"" + key + "\" is out of range");
}

std::string ReadString(const json& value, const std::string& key) {
  if (!value.is_string()) throw BadArgs("\"" + key + "\" is not a string");
  return value.get<std::string>();
}

std::string Lower(std::string text) {
  // The parameter is unsigned char because tolower is undefined for negative values, which a plain
  // char can hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The message's fields by their names in any case; unknown keys are ignored.
void ReadMessage(const json& object, google::protobuf::Message& message, const std::string& where) {
  if (!object.is_object()) throw BadArgs("\"" + where + "\" is not an object");
  const auto* descriptor = message.GetDescriptor();
  const auto* reflection = message.GetReflection();
  for (const auto& [key, value] : object.items()) {
    // Null counts as absent, so the field stays unset.
    if (value.is_null()) continue;
    // This lookup expects a lowercase name, so "TmpAtk" finds tmpatk. Underscores are kept, so
    // "tmp_atk" would not.
    const auto* field = descriptor->FindFieldByLowercaseName(Lower(key));
    // Repeated fields are skipped because the singular setters below must not be used on them.
    if (!field || field->is_repeated()) continue;
    const std::string path = where + "." + key;
    using F = google::protobuf::FieldDescriptor;
    switch (field->cpp_type()) {
      case F::CPPTYPE_STRING:
        reflection->SetString(&message, field, ReadString(value, path));
        break;
      case F::CPPTYPE_UINT32:
        reflection->SetUInt32(&message, field, ReadInt<std::uint32_t>(value, path));
        break;
      case F::CPPTYPE_INT32:
        reflection->SetInt32(&message, field, ReadInt<std::int32_t>(value, path));
        break;
      case F::CPPTYPE_UINT64:
        reflection->SetUInt64(&message, field, ReadInt<std::uint64_t>(value, path));
        break;
      case F::CPPTYPE_INT64:
        reflection->SetInt64(&message, field, ReadInt<std::int64_t>(value, path));
        break;
      case F::CPPTYPE_BOOL:
        if (!value.is_boolean()) throw BadArgs("\"" + path + "\" is not a boolean");
        reflection->SetBool(&message, field, value.get<bool>());
        break;
      case F::CPPTYPE_MESSAGE:
        // Asking for the mutable message creates it, so an empty object still marks the field as
        // present. The path grows with each level, so errors name the exact field.
        ReadMessage(value, *reflection->MutableMessage(&message, field), path);
        break;
      // Other types, such as floating-point numbers and enums, are ignored without an error.
      default:
        break;
    }
  }
}

// A missing or null key reads as 0, so the result does not tell it apart from a 0 that was sent.
std::int32_t Int(const json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? 0 : ReadInt<std::int32_t>(*it, key);
}

}  // namespace

// Rewrites each adjacent pair of braces in the raw text, so {"targets":{}} becomes {"targets":[]}.
// The length does not change, and the search goes on after the pair. Parse does not call this
// itself, and it rejects an object where "targets" or "effs" should be a list.
std::string CmdArgs::EmptyObjectsAsLists(std::string_view text) {
  std::string out(text);
  for (std::size_t at = out.find("{}"); at != std::string::npos; at = out.find("{}", at + 2)) {
    out[at] = '[';
    out[at + 1] = ']';
  }
  return out;
}

std::optional<CmdArgs> CmdArgs::Parse(std::string_view text, std::string* error) {
  try {
    const json object = json::parse(text);
    if (!object.is_object()) throw BadArgs("the arguments are not an object");
    CmdArgs args;
    if (auto it = object.find("from"); it != object.end() && !it->is_null()) args.from = ReadString(*it, "from");
    if (auto it = object.find("to"); it != object.end() && !it->is_null()) args.to = ReadString(*it, "to");
    args.preindex = Int(object, "preindex");
    args.curindex = Int(object, "curindex");
    args.num = Int(object, "num");
    args.shieldnum = Int(object, "shieldnum");
    args.times = Int(object, "times");
    args.slot = Int(object, "slot");
    if (auto it = object.find("pet"); it != object.end() && !it->is_null()) {
      // Created before it is read, so "pet":{} gives a pet with default values, while a missing or
      // null key leaves none.
      args.pet.emplace();
      ReadMessage(*it, *args.pet, "pet");
    }
    if (auto it = object.find("targets"); it != object.end() && !it->is_null()) {
      if (!it->is_array()) throw BadArgs("\"targets\" is not a list");
      for (const auto& target : *it) args.targets.push_back(ReadString(target, "targets[]"));
    }
    if (auto it = object.find("effs"); it != object.end() && !it->is_null()) {
      if (!it->is_array()) throw BadArgs("\"effs\" is not a list");
      for (const auto& entry : *it) {
        if (!entry.is_array()) throw BadArgs("an entry of \"effs\" is not a list");
        // Added before its numbers are read, so an empty inner list keeps its place: [[4,2],[]]
        // gives two entries, the second empty.
        auto& values = args.effs.emplace_back();
        for (const auto& value : entry) values.push_back(ReadInt<std::int32_t>(value, "effs[][]"));
      }
    }
    return args;
  } catch (const std::exception& e) {
    // The message is written only on failure, and the caller may pass null if it does not want it.
    if (error) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace common
