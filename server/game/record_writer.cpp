/*
 * Builds the JSON text of commands and battle files, and copies pets into protocol messages.
 * Hand-built objects go through Writer, which opens the object and places the commas, while the
 * caller appends the closing brace; Quote escapes the string values. WriteArgs emits only the
 * arguments that are set and nests a second Writer for a pet. BattleFileText joins protobuf's own
 * JSON of two messages with hand-built entries for the final pets. FillPet sets protobuf fields
 * directly and uses none of the text helpers.
 */
#include "server/game/record_writer.h"

#include <string_view>

#include <google/protobuf/util/json_util.h>

#include "server/game/battle.h"
#include "wire/Player.pb.h"

namespace pawarena::server::game {

namespace {

// Written by hand: the record writer is the hot path of a battle.
void Quote(std::string& out, std::string_view text) {
  out.push_back('"');
  for (char ch : text) {
    // A plain char may be signed, so a UTF-8 byte above 0x7f would compare below 0x20 and index
    // `hex` with a negative number. As unsigned it is copied through unchanged.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c < 0x20) {
      static const char* hex = "0123456789abcdef";
      out += "\\u00";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
}

struct Writer {
  Writer() {
    out.reserve(160);
    out.push_back('{');
  }
  std::string out;
  void Key(const char* key) {
    // Only the opening brace is in the buffer before the first key, so a size above 1 means a
    // field came before. Keys are not escaped and must be plain literals.
    if (out.size() > 1) out.push_back(',');
    out.push_back('"');
    out += key;
    out += "\":";
  }
  void Int(const char* key, int64_t v) {
    Key(key);
    out += std::to_string(v);
  }
  void Str(const char* key, std::string_view v) {
    Key(key);
    Quote(out, v);
  }
};

}  // namespace

std::string WriteArgs(const CmdArgs& a) {
  Writer w;
  if (!a.from.empty()) w.Str("from", a.from);
  if (!a.to.empty()) w.Str("to", a.to);
  if (a.preindex) w.Int("preindex", *a.preindex);
  if (a.curindex) w.Int("curindex", *a.curindex);
  if (a.num) w.Int("num", *a.num);
  if (a.shieldnum) w.Int("shieldnum", *a.shieldnum);
  if (a.times) w.Int("times", *a.times);
  if (a.pet) {
    const Pet& p = *a.pet;
    w.Key("pet");
    // A buffer of its own lets the nested object's first key go without a comma.
    Writer pet;
    pet.Str("guid", p.guid);
    pet.Int("id", p.kind);
    pet.Str("name", p.name);
    pet.Int("atk", std::max(0, p.atk));
    pet.Int("health", std::max(0, p.health));
    pet.Int("level", p.level);
    pet.Int("experience", p.exp);
    pet.Int("skill", p.skill);
    // `tmpatk` carries the sum, not the temporary part: atk 3 with tmp_atk 2 is written as atk 3,
    // tmpatk 5.
    pet.Int("tmpatk", p.shown_atk());
    pet.Int("tmphealth", p.shown_health());
    pet.Int("slot", a.pet_slot);
    pet.Int("camp", a.pet_camp);
    pet.Key("shield");
    pet.out += "{\"num\":0,\"times\":" + std::to_string(std::max(0, p.shield_times)) + "}";
    pet.out.push_back('}');
    w.out += pet.out;
  }
  if (a.slot) w.Int("slot", *a.slot);
  // The client reads an empty list written as an empty object.
  if (a.targets) {
    w.Key("targets");
    if (a.targets->empty()) {
      w.out += "{}";
    } else {
      w.out.push_back('[');
      for (size_t i = 0; i < a.targets->size(); ++i) {
        if (i) w.out.push_back(',');
        Quote(w.out, (*a.targets)[i]);
      }
      w.out.push_back(']');
    }
  }
  if (a.effs) {
    w.Key("effs");
    if (a.effs->empty()) {
      w.out += "{}";
    } else {
      w.out.push_back('[');
      for (size_t i = 0; i < a.effs->size(); ++i) {
        if (i) w.out.push_back(',');
        const auto& entry = (*a.effs)[i];
        // An empty inner list gets the same form, so {{1,2},{}} is written as [[1,2],{}].
        if (entry.empty()) {
          w.out += "{}";
          continue;
        }
        w.out.push_back('[');
        for (size_t k = 0; k < entry.size(); ++k) {
          if (k) w.out.push_back(',');
          w.out += std::to_string(entry[k]);
        }
        w.out.push_back(']');
      }
      w.out.push_back(']');
    }
  }
  w.out.push_back('}');
  return w.out;
}

void FillPet(const Pet& p, uint32_t slot, uint32_t camp, _Pet& out) {
  out.set_guid(p.guid);
  out.set_id(p.kind);
  out.set_name(p.name);
  // Clamped before the cast, since a negative value would wrap to a huge unsigned one.
  out.set_atk(static_cast<uint32_t>(std::max(0, p.atk)));
  out.set_health(static_cast<uint32_t>(std::max(0, p.health)));
  out.set_level(p.level);
  out.set_experience(p.exp);
  out.set_skill(p.skill);
  out.set_tmpatk(static_cast<uint32_t>(p.shown_atk()));
  out.set_tmphealth(static_cast<uint32_t>(p.shown_health()));
  out.set_slot(slot);
  out.set_camp(camp);
  // With no shield uses left the submessage stays unset.
  if (p.shield_times > 0) {
    out.mutable_shield()->set_num(static_cast<uint32_t>(std::max(0, p.shield_num)));
    out.mutable_shield()->set_times(static_cast<uint32_t>(p.shield_times));
  }
}

std::string BattleFileText(const BattleInfo& info, const BattleCmds& cmds, const std::vector<EndPet>& end) {
  google::protobuf::util::JsonPrintOptions json;
  json.add_whitespace = true;
  json.preserve_proto_field_names = true;
  std::string info_text, cmds_text;
  if (!google::protobuf::util::MessageToJsonString(info, &info_text, json).ok()) return {};
  if (!google::protobuf::util::MessageToJsonString(cmds, &cmds_text, json).ok()) return {};
  std::string out = "{\n\"info\": " + info_text + ",\n\"cmds\": " + cmds_text + ",\n\"end\": [";
  for (size_t i = 0; i < end.size(); ++i) {
    const EndPet& p = end[i];
    Writer w;
    w.Str("guid", p.guid);
    w.Int("camp", p.camp);
    w.Int("slot", p.slot);
    w.Int("atk", p.atk);
    w.Int("health", p.health);
    w.Key("on_field");
    w.out += p.on_field ? "true" : "false";
    w.out.push_back('}');
    out += (i ? ",\n  " : "\n  ") + w.out;
  }
  out += "\n]\n}\n";
  return out;
}

}  // namespace pawarena::server::game
