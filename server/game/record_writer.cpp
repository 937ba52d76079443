#include "server/game/record_writer.h"

#include <nlohmann/json.hpp>

#include "client/net/Player.pb.h"

namespace pawarena::server::game {

std::string WriteArgs(const CmdArgs& a) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  if (!a.from.empty()) j["from"] = a.from;
  if (!a.to.empty()) j["to"] = a.to;
  if (a.preindex) j["preindex"] = *a.preindex;
  if (a.curindex) j["curindex"] = *a.curindex;
  if (a.num) j["num"] = *a.num;
  if (a.shieldnum) j["shieldnum"] = *a.shieldnum;
  if (a.times) j["times"] = *a.times;
  if (a.pet) {
    const Pet& p = *a.pet;
    j["pet"] = {{"guid", p.guid},
                {"id", p.kind},
                {"name", p.name},
                {"atk", std::max(0, p.atk)},
                {"health", std::max(0, p.health)},
                {"level", p.level},
                {"experience", p.exp},
                {"skill", p.skill},
                {"tmpatk", p.shown_atk()},
                {"tmphealth", p.shown_health()},
                {"slot", a.pet_slot},
                {"camp", a.pet_camp},
                {"shield", {{"num", std::max(0, p.shield_num)}, {"times", std::max(0, p.shield_times)}}}};
  }
  if (a.slot) j["slot"] = *a.slot;
  if (a.targets) j["targets"] = *a.targets;
  if (a.effs) j["effs"] = *a.effs;
  std::string text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The client reads an empty list written as an empty object.
  for (size_t pos = 0; (pos = text.find("[]", pos)) != std::string::npos; pos += 2) text.replace(pos, 2, "{}");
  return text;
}

void FillPet(const Pet& p, uint32_t slot, uint32_t camp, _Pet& out) {
  out.set_guid(p.guid);
  out.set_id(p.kind);
  out.set_name(p.name);
  out.set_atk(static_cast<uint32_t>(std::max(0, p.atk)));
  out.set_health(static_cast<uint32_t>(std::max(0, p.health)));
  out.set_level(p.level);
  out.set_experience(p.exp);
  out.set_skill(p.skill);
  out.set_tmpatk(static_cast<uint32_t>(p.shown_atk()));
  out.set_tmphealth(static_cast<uint32_t>(p.shown_health()));
  out.set_slot(slot);
  out.set_camp(camp);
  if (p.shield_times > 0) {
    out.mutable_shield()->set_num(static_cast<uint32_t>(std::max(0, p.shield_num)));
    out.mutable_shield()->set_times(static_cast<uint32_t>(p.shield_times));
  }
}

}  // namespace pawarena::server::game
