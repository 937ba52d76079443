#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "client/pages/common/effect_handler.h"

namespace common {

// Effect kinds 1 to 13 of a skill command, turned into animations on the slot views. Filled on
// first use and never changed.
class BattleEffect {
 public:
  static BattleEffect& Instance();

  std::map<std::int32_t, EffectHandler> funcs;

  void Init();
  // One handler per entry, in order; an unknown kind or an empty entry gets one that does
  // nothing, so positions are kept.
  std::vector<EffectHandler> Get(const std::vector<EffectEntry>& aff_args) const;

  static void Coin(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  static void Shop(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  static void Experience(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  static void Attack(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  static void Health(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  static void Shield(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  static void Immuneinjury(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  static void SecKill(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  static void Buff(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  static void TmpAtk(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  static void TmpHealth(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  static void Skill(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  static void Damage(SlotBase* target, const EffectEntry* entry, SlotBase* source);

 private:
  BattleEffect() { Init(); }
};

}  // namespace common
