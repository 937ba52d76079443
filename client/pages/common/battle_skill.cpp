/*
 * Maps skill ids to the handlers that show them on the target's view. Init fills two id ranges
 * with a handler that does nothing and then overwrites the skills that have an animation, so the
 * order of the two steps matters. BattleEffect::Skill looks an id up with Get and calls the result
 * with the whole entry.
 */
#include "client/pages/common/battle_skill.h"

#include "client/pages/common/slot_base.h"
#include "wire/game_rules.h"

namespace common {

BattleSkill& BattleSkill::Instance() {
  static BattleSkill instance;
  return instance;
}

void BattleSkill::Init() {
  using S = wire::SkillId;
  const auto id = [](S skill) { return static_cast<std::int32_t>(skill); };
  funcs.clear();
  // Both ends are included, and each id between them gets an entry, so Get returns null only for
  // ids outside the two ranges.
  for (std::int32_t k = id(S::Summon); k <= id(S::CoinsNextTurn); ++k) funcs[k] = Nothing;
  for (std::int32_t k = id(S::CoinsPerLevel); k <= id(S::GoodsDiscount); ++k) funcs[k] = Nothing;
  funcs[id(S::Reborn)] = Skill9003;
  funcs[id(S::NextLevel)] = Skill9004;
  funcs[id(S::AtkMultiply)] = Skill9005;
  funcs[id(S::PercentHit)] = Skill9006;
  funcs[id(S::Execute)] = Skill9008;
  funcs[id(S::Splash)] = Skill9009;
  funcs[id(S::PiercingDamage)] = Skill9014;
  funcs[id(S::OneHitShield)] = Skill10004;
  funcs[id(S::Weaken)] = Skill10005;
}

// The pointer leads into the table and holds until Init clears it.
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

// The factor is the entry's third value; SkillAtkMut ignores an entry shorter than that.
void BattleSkill::Skill9005(SlotBase* target, const EffectEntry* entry, SlotBase* source) {
  if (target && entry) target->SkillAtkMut(target, *entry, source);
}

// Flies the loss marker from the source to the target and changes no stat. Without a source there
// is no start point and nothing is shown.
void BattleSkill::Skill9006(SlotBase* target, const EffectEntry*, SlotBase* source) {
  if (target) target->OnEffectHurt(target, source);
}

// Faint is virtual: a battle slot also flies off the field.
void BattleSkill::Skill9008(SlotBase* target, const EffectEntry*, SlotBase*) {
  if (target) target->Faint();
}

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
