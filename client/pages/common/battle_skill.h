#pragma once

#include <cstdint>
#include <map>

#include "client/pages/common/effect_handler.h"

namespace common {

// Skills 9001 to 9015 and 10001 to 10007, reached through effect kind 12. Filled on first use
// and never changed; most skills show nothing on the client.
class BattleSkill {
 public:
  static BattleSkill& Instance();

  std::map<std::int32_t, EffectHandler> funcs;

  void Init();
  // The handler of a skill id; null when the id is not in the table.
  const EffectHandler* Get(std::int32_t id) const;

  static void Skill9003(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  static void Skill9004(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  static void Skill9005(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  static void Skill9006(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  static void Skill9008(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  static void Skill9009(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  static void Skill9014(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  static void Skill10004(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  static void Skill10005(SlotBase* target, const EffectEntry* entry, SlotBase* source);
  // Every skill that shows nothing.
  static void Nothing(SlotBase* target, const EffectEntry* entry, SlotBase* source);

 private:
  BattleSkill() { Init(); }
};

}  // namespace common
