/*
 * Maps skill ids to the animation each one plays on the target's view. Init gives every id in the
 * two ranges a handler that does nothing, then replaces those of the nine skills that show
 * something. The handlers test the target themselves, because BattleEffect passes it on unchecked.
 */
#include "client/pages/common/battle_skill.h"

#include "client/pages/common/slot_base.h"

namespace common {

BattleSkill& BattleSkill::Instance() {
  static BattleSkill instance;
  return instance;
}

void BattleSkill::Init() {
  funcs.clear();
  // The ranges are filled before the nine assignments below; the other way round they would wipe
  // them out. The table ends up with 15 + 7 = 22 ids.
  for (std::int32_t id = 9001; id <= 9015; ++id) funcs[id] = Nothing;
  for (std::int32_t id = 10001; id <= 10007; ++id) funcs[id] = Nothing;
  funcs[9003] = Skill9003;
  funcs[9004] = Skill9004;
  funcs[9005] = Skill9005;
  funcs[9006] = Skill9006;
  funcs[9008] = Skill9008;
  funcs[9009] = Skill9009;
  funcs[9014] = Skill9014;
  funcs[10004] = Skill10004;
  funcs[10005] = Skill10005;
}

// The pointer leads into the map and stays valid until Init clears it. A known skill that shows
// nothing gives a handler, not null.
const EffectHandler* BattleSkill::Get(std::int32_t id) const {
  auto it = funcs.find(id);
  return it == funcs.end() ? nullptr : &it->second;
}

void BattleSkill::Nothing(SlotBase*, const EffectEntry*, SlotBase*) {}

void BattleSkill::Skill9003(SlotBase* target, const EffectEntry*, SlotBase*) {
  if (target) target->Reborn();
}

void BattleSkill::Skill9004(SlotBase* target, const EffectEntry*, SlotBase*) {
  if (target) target->OnSkillEff();
}

void BattleSkill::Skill9005(SlotBase* target, const EffectEntry* entry, SlotBase* source) {
  // The whole entry is handed over, so the numbers after the id, such as the 2 in {12, 9005, 2},
  // reach the view.
  if (target && entry) target->SkillAtkMut(target, *entry, source);
}

void BattleSkill::Skill9006(SlotBase* target, const EffectEntry*, SlotBase* source) {
  if (target) target->OnEffectHurt(target, source);
}

void BattleSkill::Skill9008(SlotBase* target, const EffectEntry*, SlotBase*) {
  if (target) target->Faint();
}

// Shares the hurt effect of 9006, so a change there also alters 9009 and 9014.
void BattleSkill::Skill9009(SlotBase* target, const EffectEntry* entry, SlotBase* source) {
  Skill9006(target, entry, source);
}
void BattleSkill::Skill9014(SlotBase* target, const EffectEntry* entry, SlotBase* source) {
  Skill9006(target, entry, source);
}

void BattleSkill::Skill10004(SlotBase* target, const EffectEntry*, SlotBase*) {
  if (target) target->SkillShield();
}

void BattleSkill::Skill10005(SlotBase* target, const EffectEntry*, SlotBase*) {
  if (target) target->OnEffectShake();
}

}  // namespace common
