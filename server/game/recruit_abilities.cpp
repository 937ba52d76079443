// The recruit phase's ability engine: triggers, effects and skills on one player's army.

#include <algorithm>

#include "server/game/ability_match.h"
#include "server/game/record_writer.h"
#include "server/game/recruit.h"
#include "server/game/recruit_messages.h"

namespace pawarena::server::game {
using wire::kWholeShop;

// Experience of a pet in points. At the last level `exp` is just the 1 that shows a full bar, so
// it is left out: with 2 and 3 points for the first two levels, a level 3 pet counts 0 + 2 + 3 =
// 5.
uint32_t Recruit::GatheredExp(const Pet& pet) const {
  uint32_t total = pet.level >= kMaxLevel ? 0 : pet.exp;
  for (uint32_t level = 1; level < pet.level; ++level) total += static_cast<uint32_t>(data_.LevelExp(pet.kind, level));
  return total;
}

// The slot must hold a pet. Points are spent one by one, and those left at the last level are
// dropped without raising stats. With 2 points for level 1 and 3 for level 2, a new pet given 4
// gains 4 attack and 4 health and ends at level 2 with `exp` 2.
bool Recruit::GainExp(PlayerState& p, uint32_t slot, uint32_t amount, Outbox& live) {
  Pet& pet = *p.army[slot];
  bool leveled = false;
  for (uint32_t i = 0; i < amount && pet.level < kMaxLevel; ++i) {
    pet.atk = StatChange(pet.atk, 1);
    pet.health = StatChange(pet.health, 1);
    if (static_cast<int32_t>(++pet.exp) >= data_.LevelExp(pet.kind, pet.level)) {
      ++pet.level;
      pet.exp = 0;
      leveled = true;
    }
  }
  // The last level shows a full bar.
  if (pet.level >= kMaxLevel) pet.exp = 1;
  // Raised once even if two levels were gained. The abilities may remove the pet, so `pet` must
  // not be used after this call.
  if (leveled) Raise(p, Trigger::LevelUp, slot, live);
  return leveled;
}

// Offers one event to the army in slot order, each pet with its own ability and then the goods it
// carries. `subject` is the slot the event is about. Fired abilities can raise further events, so
// the army may change between any two steps here.
void Recruit::Raise(PlayerState& p, game::Trigger trigger, uint32_t subject, Outbox& live) {
  if (depth_ > 8) return;  // abilities that trigger each other stop here
  ++depth_;
  for (uint32_t owner = 1; owner <= kArmySlots; ++owner) {
    if (!p.army[owner]) continue;
    // A copy, so that a different pet that takes over the slot is not mistaken for the one whose
    // abilities were collected.
    const std::string owner_guid = p.army[owner]->guid;
    std::vector<const Ability*> abilities;
    if (const Ability* own = data_.PetAbility(p.army[owner]->kind, p.army[owner]->level)) abilities.push_back(own);
    if (const GoodsKind* carried = data_.Goods(p.army[owner]->skill); carried && !carried->effect.empty()) {
      abilities.push_back(&carried->effect);
    }
    for (const Ability* a : abilities) {
      if (static_cast<game::Trigger>(a->trigger) != trigger) continue;
      // No enemies in the recruit phase.
      const EventSubject about{owner == subject, p.army[subject].has_value(), false, owner, subject};
      const bool match = AnswersEvent(*a, trigger, about, [&](uint32_t slot) { return p.army[slot].has_value(); });
      // The pet may have left (sold, fainted) through an earlier ability.
      if (match && p.army[owner] && p.army[owner]->guid == owner_guid)
        Fire(p, owner, *a, subject, live, false, nullptr);
    }
  }
  --depth_;
}

// Runs the effects in order, pairing effect i with target entry i; a missing entry counts as 1.
// Each effect picks its targets afresh from the army as the previous one left it, and the rest are
// dropped once the owner is gone.
void Recruit::Fire(PlayerState& p, uint32_t owner, const Ability& ability, uint32_t subject, Outbox& live, bool quiet,
                   std::vector<std::string>* affected) {
  for (size_t i = 0; i < ability.effects.size() && p.army[owner]; ++i) {
    const auto& e = ability.effects[i];
    const auto kind = static_cast<TargetKind>(i < ability.targets.size() ? ability.targets[i] : 1);
    const bool shop = kind == TargetKind::Shop, player = kind == TargetKind::Player;
    std::vector<uint32_t> targets;
    if (!shop && !player) {
      Side side;
      side.owner = static_cast<int>(owner);
      side.owner_slot = owner;
      for (uint32_t s = 1; s <= kArmySlots; ++s) {
        if (p.army[s] && s != owner) side.friends.emplace_back(static_cast<int>(s), s);
      }
      // The subject is passed on only when it is another pet that is still present.
      if (subject != owner && p.army[subject]) side.subject = static_cast<int>(subject);
      for (int t : FriendTargets(kind, side, rng_)) targets.push_back(static_cast<uint32_t>(t));
      // Slot order, so the command lists the pets in the order the effect reaches them.
      std::sort(targets.begin(), targets.end());
    }
    // An effect aimed at pets that finds none is skipped whole, coins included.
    if (targets.empty() && !shop && !player) continue;

    std::vector<std::string> guids;
    if (shop) guids.push_back(kWholeShop);
    for (uint32_t t : targets) guids.push_back(p.army[t]->guid);
    if (affected) affected->insert(affected->end(), guids.begin(), guids.end());
    // Written before the effect is applied, so a summon or faint it causes follows its skill in
    // the outbox.
    if (!quiet) {
      // A skill names pets only; the whole shop ("-88") is for goods commands.
      CmdArgs args;
      args.from = p.army[owner]->guid;
      args.targets = std::vector<std::string>(guids.begin() + (shop ? 1 : 0), guids.end());
      args.effs = std::vector<std::vector<int32_t>>{e};
      PushCmd(live, "skill", args);
    }

    const int32_t value = Arg(e, 1);
    const auto effect = static_cast<EffectKind>(Arg(e, 0));
    if (effect == EffectKind::Coin) {
      // Counted in 64 bits so that a loss stops at 0 instead of wrapping: 3 coins with -5 give 0.
      // Coins change once, however many pets were targeted.
      p.coins = static_cast<uint32_t>(std::max<int64_t>(0, static_cast<int64_t>(p.coins) + value));
      continue;
    }
    if (shop) {
      for (auto& offer : p.shop) {
        if (!offer) continue;
        if (effect == EffectKind::Shop || effect == EffectKind::Buff) {
          offer->pet.atk = StatChange(offer->pet.atk, value);
          offer->pet.health = StatChange(offer->pet.health, Arg(e, 2));
        } else if (effect == EffectKind::Attack) {
          offer->pet.atk = StatChange(offer->pet.atk, value);
        } else if (effect == EffectKind::Health) {
          offer->pet.health = StatChange(offer->pet.health, value);
        }
      }
      // Target 0 means no pet; ApplySkill then sees a null target.
      if (effect == EffectKind::Skill) ApplySkill(p, owner, 0, e, live);
      continue;
    }
    if (player) {
      if (effect == EffectKind::Skill) ApplySkill(p, owner, 0, e, live);
      continue;
    }
    for (uint32_t t : targets) {
      // An effect on an earlier target can set off abilities that remove this one.
      if (!p.army[t]) continue;
      Pet& pet = *p.army[t];
      switch (effect) {
        case EffectKind::Attack:
          pet.atk = StatChange(pet.atk, value);
          break;
        case EffectKind::Health:
          pet.health = StatChange(pet.health, value);
          break;
        case EffectKind::Buff:
          pet.atk = StatChange(pet.atk, value);
          pet.health = StatChange(pet.health, Arg(e, 2));
          break;
        case EffectKind::TmpAtk:
          // The change is worked out on the shown sum and the difference stored, leaving the
          // lasting value alone: for atk 3 and tmp_atk 1, a new sum of 6 makes tmp_atk 3.
          pet.tmp_atk = StatChange(pet.atk + pet.tmp_atk, value) - pet.atk;
          break;
        case EffectKind::TmpHealth:
          pet.tmp_health = StatChange(pet.health + pet.tmp_health, value) - pet.health;
          break;
        case EffectKind::Experience:
          GainExp(p, t, static_cast<uint32_t>(std::max(0, value)), live);
          break;
        case EffectKind::Shield:
          // Shields do not add up; the larger count stays, and a value below 1 still grants one.
          pet.shield_times = std::max(pet.shield_times, std::max(1, value));
          break;
        case EffectKind::Immuneinjury:
          pet.immune = std::max(pet.immune, value);
          break;
        case EffectKind::Damage:
          pet.health = std::max(0, pet.health - std::max(0, value));
          break;
        case EffectKind::SecKill:
          // A value of 0 or less fells any pet; otherwise it is a limit, so 10 fells a pet showing
          // 10 health but not one showing 11.
          if (value <= 0 || pet.shown_health() <= value) pet.health = 0;
          break;
        case EffectKind::Skill:
          ApplySkill(p, owner, t, e, live);
          break;
        default:
          break;
      }
    }
  }
  // Comes after the last effect, so a pet brought to 0 can still be raised by a later effect,
  // unless an ability fired in between has cleared the army first.
  RemoveFainted(p, live);
}

void Recruit::SummonInto(PlayerState& p, uint32_t owner, uint32_t near_slot, uint32_t kind, uint32_t level, int32_t atk,
                         int32_t health, Outbox& live) {
  const PetKind* k = data_.Pet(kind);
  if (!k) return;
  uint32_t free = 0;
  // Looks from `near_slot` upward and not back: from 3, with 3 and 4 taken, it finds 5. If that is
  // taken too, nothing is summoned even when slot 1 is free.
  for (uint32_t s = std::max<uint32_t>(1, near_slot); s <= kArmySlots && !free; ++s) free = p.army[s] ? 0 : s;
  if (!free) return;
  Pet summoned = NewPet(kind);
  summoned.level = std::min(std::max<uint32_t>(1, level), kMaxLevel);
  if (summoned.level >= kMaxLevel) summoned.exp = 1;
  // A value of 0 or less keeps the stat of the kind.
  if (atk > 0) summoned.atk = std::clamp(atk, 1, kStatCap);
  if (health > 0) summoned.health = std::clamp(health, 1, kStatCap);
  p.army[free] = summoned;
  CmdArgs s;
  if (p.army[owner]) s.from = p.army[owner]->guid;
  s.pet = &*p.army[free];
  s.pet_slot = free;
  // Pushed before Raise, so the summon stands ahead of whatever it triggers.
  PushCmd(live, "summon", s);
  Raise(p, Trigger::Summoned, free, live);
}

// e[1] names the skill and e[2] to e[5] are its arguments a to d. `t` and `o` point into the army,
// and a nested SummonInto or GainExp may change it, so each case makes such a call last.
void Recruit::ApplySkill(PlayerState& p, uint32_t owner, uint32_t target, const std::vector<int32_t>& e, Outbox& live) {
  const int32_t a = Arg(e, 2), b = Arg(e, 3), c = Arg(e, 4), d = Arg(e, 5);
  Pet* t = target && p.army[target] ? &*p.army[target] : nullptr;
  const Pet* o = p.army[owner] ? &*p.army[owner] : nullptr;
  switch (static_cast<SkillId>(Arg(e, 1))) {
    case SkillId::Summon:
      SummonInto(p, owner, target ? target : owner, static_cast<uint32_t>(a), static_cast<uint32_t>(b), c, d, live);
      break;
    case SkillId::SummonCopy:
      // The copy shares the kind alone: it starts at level 1 with the given stats, or the kind's
      // own where these are not positive.
      if (o) SummonInto(p, owner, target ? target : owner, o->kind, 1, a, b, live);
      break;
    case SkillId::SummonOfTier: {
      std::vector<uint32_t> pool;
      for (const auto& [id, k] : data_.pets) {
        if (k.tier == a && !k.summoned_only) pool.push_back(id);
      }
      if (!pool.empty()) SummonInto(p, owner, target ? target : owner, pool[rng_() % pool.size()], 1, b, c, live);
      break;
    }
    case SkillId::NextLevel:
      if (t && t->level < kMaxLevel) {
        // Exactly the points still missing: 3 needed with 1 gathered gives 2, enough for one
        // level.
        GainExp(p, target, static_cast<uint32_t>(data_.LevelExp(t->kind, t->level)) - t->exp, live);
      }
      break;
    case SkillId::AtkMultiply:
      // Adds a multiple of the owner's shown attack: 4 + 3 * 2 = 10, held at kStatCap.
      if (t && o) t->atk = std::min(kStatCap, t->atk + o->shown_atk() * std::max(0, a));
      break;
    case SkillId::Execute:
      if (t) t->health = 0;
      break;
    case SkillId::OneHitShield:
      if (t && t->shield_times <= 0) t->shield_times = 1;
      break;
    case SkillId::Weaken:
      if (t) t->atk = StatChange(t->atk, -a);
      break;
    case SkillId::PassExperience:
      // The owner keeps its experience; the target gains the same amount on top.
      if (t && o && target != owner) GainExp(p, target, GatheredExp(*o), live);
      break;
    case SkillId::FreeRolls:
      p.free_rolls += static_cast<uint32_t>(std::max(0, a));
      break;
    case SkillId::PetDiscount:
      p.pet_discount += std::max(0, a);
      break;
    case SkillId::GoodsDiscount:
      p.goods_discount += std::max(0, a);
      break;
    case SkillId::CoinsNextTurn:
      p.coins_next_turn += static_cast<uint32_t>(std::max(0, a));
      break;
    case SkillId::Interest:
      // One coin for every `a` held, at most `b`: 7 coins with a = 3 and b = 5 promise 2. The
      // check also keeps the division from a zero divisor.
      if (a > 0)
        p.coins_next_turn += std::min(p.coins / static_cast<uint32_t>(a), static_cast<uint32_t>(std::max(0, b)));
      break;
    case SkillId::CoinsPerLevel:
      for (const auto& pet : p.army) {
        if (pet && pet->level >= static_cast<uint32_t>(std::max(0, a))) ++p.coins;
      }
      break;
    case SkillId::ShopPetOfTier: {
      // A tier above the round's is lowered to it, so asking for 4 while the round allows 2 draws
      // from tier 2.
      const int32_t tier = std::min(a, TierForRound(p.round));
      std::vector<uint32_t> pool;
      for (const auto& [id, k] : data_.pets) {
        if (k.tier == tier && !k.summoned_only) pool.push_back(id);
      }
      // Fills the first empty slot and stops; a full shop stays as it is.
      for (uint32_t s = 1; s <= kShopPetSlots && !pool.empty(); ++s) {
        if (!p.shop[s]) {
          p.shop[s] = Offer{NewPet(pool[rng_() % pool.size()]), false};
          break;
        }
      }
      break;
    }
    case SkillId::RollGoods: {
      std::vector<uint32_t> goods;
      for (const auto& [id, k] : data_.goods) {
        if (k.tier <= TierForRound(p.round)) goods.push_back(id);
      }
      // Empty slots are filled along with the unfrozen ones.
      for (uint32_t s = 1; s <= kShopGoodsSlots && !goods.empty(); ++s) {
        if (p.goods[s] && p.goods[s]->frozen) continue;
        p.goods[s] = Offer{NewGoods(goods[rng_() % goods.size()]), false};
      }
      break;
    }
    default:
      break;  // battle skills
  }
}

// Temporary health counts, so a pet with 0 lasting health stays while its shown health is above 0.
// Leaving this way raises no trigger.
void Recruit::RemoveFainted(PlayerState& p, Outbox& live) {
  for (uint32_t s = 1; s <= kArmySlots; ++s) {
    if (p.army[s] && p.army[s]->shown_health() <= 0) {
      CmdArgs args;
      args.to = p.army[s]->guid;
      PushCmd(live, "faint", args);
      p.army[s].reset();
    }
  }
}

}  // namespace pawarena::server::game
