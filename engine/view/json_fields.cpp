/*
 * Converts component fields to and from JSON. The reader looks up each field a component asks for,
 * checks its form, and reports a bad value by field name instead of stopping. The names asked for
 * are remembered, so leftover keys can be listed after the visit. The writer does the reverse and
 * turns object references into paths from a root, which the reader gives to its resolver.
 */
#include "engine/view/json_fields.h"

#include <cmath>
#include <cstdio>

#include "engine/core/game_object.h"
#include "engine/resources/resources.h"
#include "engine/resources/sprite.h"
#include "engine/resources/texture.h"

namespace engine {
namespace json_form {

// The Read functions return false for a wrong form and leave the output as it was, so a field
// keeps its earlier value after a bad entry.
bool ReadVector2(const nlohmann::json& j, Vector2& out) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
  out = {j[0].get<float>(), j[1].get<float>()};
  return true;
}

// Two numbers are enough: [3, 4] gives z = 0.
bool ReadVector3(const nlohmann::json& j, Vector3& out) {
  if (!j.is_array() || (j.size() != 2 && j.size() != 3)) return false;
  for (auto& v : j) {
    if (!v.is_number()) return false;
  }
  out = {j[0].get<float>(), j[1].get<float>(), j.size() == 3 ? j[2].get<float>() : 0.0f};
  return true;
}

// Takes "#RRGGBB", "#RRGGBBAA" with digits in either case, or an array of three or four numbers.
// Without an alpha the colour is opaque. Array values are taken as they are, without clamping.
bool ReadColor(const nlohmann::json& j, Color& out) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    unsigned channels[4] = {0, 0, 0, 255};
    // Seven characters give three channels and nine give four. In "#FF8000" the second channel
    // reads "80" as 8 * 16 + 0 = 128, and the alpha keeps its preset 255.
    for (std::size_t i = 0; i < (s.size() - 1) / 2; ++i) {
      unsigned v = 0;
      for (std::size_t k = 0; k < 2; ++k) {
        const char c = s[1 + i * 2 + k];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0) return false;
        v = v * 16 + static_cast<unsigned>(d);
      }
      channels[i] = v;
    }
    out = Color::FromBytes(static_cast<std::uint8_t>(channels[0]), static_cast<std::uint8_t>(channels[1]),
                           static_cast<std::uint8_t>(channels[2]), static_cast<std::uint8_t>(channels[3]));
    return true;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
  for (auto& v : j) {
    if (!v.is_number()) return false;
  }
  out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
  return true;
}

nlohmann::json Write(Vector2 v) { return nlohmann::json::array({v.x, v.y}); }
nlohmann::json Write(Vector3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }

std::string Write(Color c) {
  // Clamping keeps each channel within two hex digits, so the text fits the buffer: "#", eight
  // digits and the end mark. A value of 0.5 gives 127.5, which rounds to 128 and prints as 80.
  auto byte = [](float f) { return static_cast<unsigned>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
  char buf[10];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  return buf;
}

std::string SpriteReference(const Sprite& sprite) {
  return sprite.atlas().empty() ? sprite.name() : sprite.atlas() + ":" + sprite.name();
}

}  // namespace json_form

// The name is noted even when the key is absent. A null entry counts as absent, so the field keeps
// its value and no problem is reported. The pointer refers into the JSON object and lasts only as
// long as that does.
const nlohmann::json* JsonFieldReader::Find(std::string_view name) {
  visited_.insert(std::string(name));
  auto it = fields_.find(name);
  if (it == fields_.end() || it->is_null()) return nullptr;
  return &*it;
}

// Without a report function, problems are dropped and reading goes on.
void JsonFieldReader::Problem(std::string_view name, const std::string& what) {
  if (report_) report_(std::string(name), what);
}

// Meaningful only after the component has visited its fields, since before that every key looks
// unknown. A misspelt "colr" would be listed here.
std::set<std::string> JsonFieldReader::Unvisited() const {
  std::set<std::string> out;
  for (auto& [key, value] : fields_.items()) {
    // These two keys are left out of the result whether or not a field asked for them.
    if (key == "type" || key == "enabled") continue;
    if (visited_.find(key) == visited_.end()) out.insert(key);
  }
  return out;
}

void JsonFieldReader::Field(std::string_view name, bool& value) {
  if (auto* j = Find(name)) {
    if (j->is_boolean())
      value = j->get<bool>();
    else
      Problem(name, "expects true or false");
  }
}

// A number written as 3.0 is accepted as 3, while 2.5 is reported and the field stays unchanged.
void JsonFieldReader::Field(std::string_view name, int& value) {
  if (auto* j = Find(name)) {
    if (j->is_number_integer())
      value = j->get<int>();
    else if (j->is_number() && std::floor(j->get<double>()) == j->get<double>())
      value = static_cast<int>(j->get<double>());
    else
      Problem(name, "expects a whole number");
  }
}

void JsonFieldReader::Field(std::string_view name, float& value) {
  if (auto* j = Find(name)) {
    if (j->is_number())
      value = j->get<float>();
    else
      Problem(name, "expects a number");
  }
}

void JsonFieldReader::Field(std::string_view name, std::string& value) {
  if (auto* j = Find(name)) {
    if (j->is_string())
      value = j->get<std::string>();
    else
      Problem(name, "expects a string");
  }
}

void JsonFieldReader::Field(std::string_view name, Vector2& value) {
  // An absent key is not a problem; only a present value of the wrong form is reported.
  if (auto* j = Find(name); j && !json_form::ReadVector2(*j, value)) Problem(name, "expects [x, y]");
}

void JsonFieldReader::Field(std::string_view name, Vector3& value) {
  if (auto* j = Find(name); j && !json_form::ReadVector3(*j, value)) Problem(name, "expects [x, y, z]");
}

void JsonFieldReader::Field(std::string_view name, Color& value) {
  if (auto* j = Find(name); j && !json_form::ReadColor(*j, value))
    Problem(name, "expects \"#RRGGBB[AA]\" or [r, g, b, a]");
}

void JsonFieldReader::Field(std::string_view name, std::shared_ptr<Sprite>& value) {
  auto* j = Find(name);
  if (!j) return;
  if (!j->is_string()) {
    Problem(name, "expects a sprite reference such as \"atlas/comm:bg\"");
    return;
  }
  // A reference that does not load leaves the field null, while a value that is not a string
  // leaves the earlier sprite in place. Textures follow the same rule.
  value = Resources::LoadSprite(j->get<std::string>());
  if (!value) Problem(name, "missing sprite \"" + j->get<std::string>() + "\"");
}

void JsonFieldReader::Field(std::string_view name, std::shared_ptr<Texture>& value) {
  auto* j = Find(name);
  if (!j) return;
  if (!j->is_string()) {
    Problem(name, "expects a texture path such as \"textures/single/bg\"");
    return;
  }
  value = Resources::Load<Texture>(j->get<std::string>());
  if (!value) Problem(name, "missing texture \"" + j->get<std::string>() + "\"");
}

void JsonFieldReader::Field(std::string_view name, GameObject*& value) {
  auto* j = Find(name);
  if (!j) return;
  if (!j->is_string()) {
    Problem(name, "expects an object path");
    return;
  }
  // With no resolver every path counts as not found: the field becomes null and the problem is
  // reported.
  value = resolve_ ? resolve_(j->get<std::string>()) : nullptr;
  if (!value) Problem(name, "no object at \"" + j->get<std::string>() + "\"");
}

// The JSON names an object, and the field's type picks the component on it through the matcher.
void JsonFieldReader::ComponentRef(std::string_view name, Component*& value, ComponentMatcher matches) {
  auto* j = Find(name);
  if (!j) return;
  if (!j->is_string()) {
    Problem(name, "expects an object path");
    return;
  }
  // If the object is not found, the field keeps its earlier value. Only once the object is known
  // is the field cleared and searched for.
  GameObject* o = resolve_ ? resolve_(j->get<std::string>()) : nullptr;
  if (!o) {
    Problem(name, "no object at \"" + j->get<std::string>() + "\"");
    return;
  }
  value = nullptr;
  // The first match in component order wins when an object has several of the same type.
  for (auto& c : o->components()) {
    if (matches(c.get())) {
      value = c.get();
      break;
    }
  }
  if (!value) Problem(name, "the object at \"" + j->get<std::string>() + "\" has no component of the field's type");
}

// Climbs from the object to the root collecting names, then joins them in reverse: "ok" inside
// "panel" gives "panel/ok". Siblings with equal names give equal paths. A null root is never met,
// so the result is then the object's own name, and a null object gives an empty string.
std::string JsonFieldWriter::PathFrom(const GameObject* root, const GameObject* object) {
  std::vector<const GameObject*> chain;
  for (const GameObject* o = object; o; o = o->parent()) {
    if (o == root) {
      std::string path;
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += (*it)->name();
      }
      return path;
    }
    chain.push_back(o);
  }
  return object ? object->name() : std::string{};
}

void JsonFieldWriter::Field(std::string_view name, std::shared_ptr<Sprite>& value) {
  // An empty reference is written as an explicit null, so the key still appears in the output.
  out_[std::string(name)] = value ? nlohmann::json(json_form::SpriteReference(*value)) : nlohmann::json(nullptr);
}

void JsonFieldWriter::Field(std::string_view name, std::shared_ptr<Texture>& value) {
  out_[std::string(name)] = value ? nlohmann::json(value->name()) : nlohmann::json(nullptr);
}

void JsonFieldWriter::Field(std::string_view name, GameObject*& value) {
  out_[std::string(name)] = value ? nlohmann::json(PathFrom(root_, value)) : nlohmann::json(nullptr);
}

// Writes only the path of the owning object. Which component is meant is settled on reading by the
// field's type. A component not attached to an object is written as null.
void JsonFieldWriter::ComponentRef(std::string_view name, Component*& value, ComponentMatcher) {
  out_[std::string(name)] =
      value && value->gameObject() ? nlohmann::json(PathFrom(root_, value->gameObject())) : nlohmann::json(nullptr);
}

}  // namespace engine
