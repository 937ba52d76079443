/*
 * Turns effect entries into handlers by the kind number at their head, and plays each kind on the
 * slot views. Get only looks the handlers up; running them with a target, an entry and a source is
 * left to the caller. Stat kinds go through Change, which calls the SlotBase method it is given,
 * and Skill goes on to the BattleSkill table with the entry's second value as the id. Several
 * known kinds have empty handlers, as they show nothing.
 */
#include "client/pages/common/battle_effect.h"

#include "client/pages/common/battle_skill.h"
#include "client/pages/common/slot_base.h"
#include "engine/core/log.h"
#include "wire/game_rules.h"

namespace common {

namespace {

// A real function rather than an empty handler, because calling an empty std::function throws.
void Nothing(SlotBase*, const EffectEntry*, SlotBase*) {}

// The amount of an entry, or none when the entry is too short.
const std::int32_t* Amount(const EffectEntry* entry) { return entry && entry->size() > 1 ? &(*entry)[1] : nullptr; }

// A stat change by the entry's amount; a missing target is logged with `missing`.
void Change(SlotBase* target, const EffectEntry* entry, SlotBase* source, const char* missing,
            void (SlotBase::*op)(SlotBase*, std::int32_t, SlotBase*)) {
  if (!target) {
    engine::Log::Error("{}", missing);
    return;
  }
  // The method runs on the target, which is also passed as the end point of the marker. An entry
  // without an amount is skipped without a log line.
  if (const auto* amount = Amount(entry)) (target->*op)(target, *amount, source);
}

}  // namespace

BattleEffect& BattleEffect::Instance() {
  static BattleEffect instance;
  return instance;
}

void BattleEffect::Init() {
  using K = wire::EffectKind;
  const std::pair<K, EffectHandler> kinds[] = {
      {K::Coin, Coin},     {K::Shop, Shop},     {K::Experience, Experience},     {K::Attack, Attack},
      {K::Health, Health}, {K::Shield, Shield}, {K::Immuneinjury, Immuneinjury}, {K::SecKill, SecKill},
      {K::Buff, Buff},     {K::TmpAtk, TmpAtk}, {K::TmpHealth, TmpHealth},       {K::Skill, Skill},
      {K::Damage, Damage},
  };
  // Cleared first, so that another Init gives the same table.
  funcs.clear();
  for (const auto& [kind, handler] : kinds) funcs[static_cast<std::int32_t>(kind)] = handler;
}

std::vector<EffectHandler> BattleEffect::Get(const std::vector<EffectEntry>& aff_args) const {
  std::vector<EffectHandler> handlers;
  handlers.reserve(aff_args.size());
  for (const auto& entry : aff_args) {
    // The kind is read only from an entry that has one. Of three entries with an empty one in the
    // middle, three handlers come back and the second does nothing.
    auto it = entry.empty() ? funcs.end() : funcs.find(entry[0]);
    handlers.push_back(it == funcs.end() ? EffectHandler(Nothing) : it->second);
  }
  return handlers;
}

void BattleEffect::Coin(SlotBase*, const EffectEntry*, SlotBase*) {}
void BattleEffect::Shop(SlotBase*, const EffectEntry*, SlotBase*) {}
void BattleEffect::Experience(SlotBase*, const EffectEntry*, SlotBase*) {}
void BattleEffect::Immuneinjury(SlotBase*, const EffectEntry*, SlotBase*) {}
void BattleEffect::SecKill(SlotBase*, const EffectEntry*, SlotBase*) {}
void BattleEffect::Buff(SlotBase*, const EffectEntry*, SlotBase*) {}

void BattleEffect::Attack(SlotBase* target, const EffectEntry* entry, SlotBase* source) {
  Change(target, entry, source, "Attack::cant find target---", &SlotBase::SkillAttack);
}

void BattleEffect::Health(SlotBase* target, const EffectEntry* entry, SlotBase* source) {
  Change(target, entry, source, "Health::cant find target---", &SlotBase::SkillHealth);
}

// A shield needs no amount, so the entry is not looked at; a missing target is passed over without
// a log line.
void BattleEffect::Shield(SlotBase* target, const EffectEntry*, SlotBase*) {
  if (target) target->SkillShield();
}

void BattleEffect::TmpAtk(SlotBase* target, const EffectEntry* entry, SlotBase* source) {
  Change(target, entry, source, "TmpAtk::cant find target---", &SlotBase::SkillTmpAtk);
}

void BattleEffect::TmpHealth(SlotBase* target, const EffectEntry* entry, SlotBase* source) {
  Change(target, entry, source, "TmpHealth::cant find target---", &SlotBase::SkillTmpHealth);
}

void BattleEffect::Skill(SlotBase* target, const EffectEntry* entry, SlotBase* source) {
  if (!entry) return;
  if (entry->empty()) {
    engine::Log::Error("skill ?????");
    return;
  }
  const auto* amount = Amount(entry);
  if (!amount) return;
  // The handler gets the whole entry, because a skill may read values after the id. An id that is
  // not in the table shows nothing.
  if (const auto* handler = BattleSkill::Instance().Get(*amount)) (*handler)(target, entry, source);
}

void BattleEffect::Damage(SlotBase* target, const EffectEntry* entry, SlotBase* source) {
  if (!target) return;
  // The amount has to be present, but SkillDamage does not use its value: it flies a marker and
  // leaves the health alone.
  if (const auto* amount = Amount(entry)) target->SkillDamage(target, *amount, source);
}

}  // namespace common
