#include "server/game/recruit.h"

#include <algorithm>
#include <map>
#include <set>

#include "client/net/Player.pb.h"
#include "client/net/protocol.h"
#include "server/game/record_writer.h"

namespace pawarena::server::game {
namespace {

using net::Protocol;

constexpr const char* kWholeShop = "-88";


ActionResult Refuse(ErrorCode code) { return ActionResult{code, {}}; }

void PushCmd(Outbox& out, const char* cmd, const CmdArgs& args) {
  RecordCmd m;
  m.set_cmd(cmd);
  m.set_args(WriteArgs(args));
  Push(out, Protocol::S2C_CHESS_CMD, std::move(m));
}

bool ValidSlot(uint32_t slot, uint32_t count) { return slot >= 1 && slot <= count; }

}  // namespace

Recruit::Recruit(const GameData& data, std::mt19937_64& rng, GuidSource new_guid)
    : data_(data), rng_(rng), new_guid_(std::move(new_guid)) {}

int32_t Recruit::TierForRound(uint32_t round) {
  if (round >= 11) return 6;
  if (round >= 9) return 5;
  if (round >= 7) return 4;
  if (round >= 5) return 3;
  if (round >= 3) return 2;
  return 1;
}

int32_t Recruit::PetCost(const PlayerState& p, uint32_t kind) const {
  const PetKind* pet = data_.Pet(kind);
  const int32_t cost = pet && pet->cost > 0 ? pet->cost : 3;
  return std::max(1, cost - p.pet_discount);
}

int32_t Recruit::GoodsCost(const PlayerState& p, uint32_t kind) const {
  const GoodsKind* goods = data_.Goods(kind);
  const int32_t cost = goods && goods->cost > 0 ? goods->cost : 3;
  return std::max(0, cost - p.goods_discount);
}

Pet Recruit::NewPet(uint32_t kind) {
  const PetKind& k = data_.pets.at(kind);
  Pet pet;
  pet.guid = new_guid_();
  pet.kind = kind;
  pet.name = k.name;
  pet.atk = Cap(k.atk);
  pet.health = std::max(1, Cap(k.health));
  return pet;
}

void Recruit::Restock(PlayerState& p, bool keep_frozen) {
  const int32_t tier = TierForRound(p.round);
  std::vector<uint32_t> pets, goods;
  for (const auto& [id, k] : data_.pets) {
    if (k.tier <= tier && !k.summoned_only) pets.push_back(id);
  }
  for (const auto& [id, k] : data_.goods) {
    if (k.tier <= tier) goods.push_back(id);
  }
  for (uint32_t s = 1; s <= kShopPetSlots; ++s) {
    if (keep_frozen && p.shop[s] && p.shop[s]->frozen) continue;
    p.shop[s].reset();
    if (!pets.empty()) p.shop[s] = Offer{NewPet(pets[rng_() % pets.size()]), false};
  }
  for (uint32_t s = 1; s <= kShopGoodsSlots; ++s) {
    if (keep_frozen && p.goods[s] && p.goods[s]->frozen) continue;
    p.goods[s].reset();
    if (goods.empty()) continue;
    const GoodsKind& g = data_.goods.at(goods[rng_() % goods.size()]);
    Pet item;
    item.guid = new_guid_();
    item.kind = g.id;
    item.name = g.name;
    p.goods[s] = Offer{item, false};
  }
}

Outbox Recruit::StartRound(PlayerState& p, uint32_t round) {
  p.round = round;
  p.coins = kRoundCoins + p.coins_next_turn;
  p.coins_next_turn = 0;
  p.free_rolls = 0;
  p.pet_discount = p.goods_discount = 0;
  p.turn_ended = false;
  // Temporary gains and shields lasted to the end of the battle just fought.
  for (auto& pet : p.army) {
    if (pet) pet->tmp_atk = pet->tmp_health = pet->shield_times = 0;
  }
  for (auto& offer : p.shop) {
    if (offer) offer->pet.tmp_atk = offer->pet.tmp_health = 0;
  }
  Restock(p, true);
  Outbox live;
  for (uint32_t s = 1; s <= kArmySlots; ++s) {
    if (p.army[s]) Raise(p, Trigger::StartTurn, s, live);
  }
  return live;
}

void Recruit::AppendInfo(const PlayerState& p, Outbox& out) const {
  PlayerInfo m;
  m.set_guid(p.guid);
  m.set_name(p.name);
  m.set_coin(p.coins);
  m.set_health(p.health);
  m.set_wins(p.wins);
  m.set_round(p.round);
  Push(out, Protocol::S2C_PLAYER_INFO, std::move(m));
}

void Recruit::AppendPets(const PlayerState& p, Outbox& out) const {
  PlayerPets m;
  m.set_guid(p.guid);
  for (uint32_t s = 1; s <= kArmySlots; ++s) {
    if (p.army[s]) FillPet(*p.army[s], s, 0, (*m.mutable_pets())[s]);
  }
  Push(out, Protocol::S2C_PLAYER_PETS, std::move(m));
}

void Recruit::AppendShop(const PlayerState& p, Outbox& out) const {
  ShopAll m;
  for (uint32_t s = 1; s <= kShopPetSlots; ++s) {
    if (p.shop[s]) FillPet(p.shop[s]->pet, s, 0, (*m.mutable_pets())[s]);
  }
  for (uint32_t s = 1; s <= kShopGoodsSlots; ++s) {
    if (p.goods[s]) FillPet(p.goods[s]->pet, s, 0, (*m.mutable_goods())[s]);
  }
  Push(out, Protocol::S2C_SHOP_UPDATE, std::move(m));
}

void Recruit::AppendFreeze(const PlayerState& p, Outbox& out) const {
  FreezeList m;
  for (uint32_t s = 1; s <= kShopPetSlots; ++s) {
    if (p.shop[s] && p.shop[s]->frozen) (*m.mutable_list())[p.shop[s]->pet.guid] = s;
  }
  for (uint32_t s = 1; s <= kShopGoodsSlots; ++s) {
    if (p.goods[s] && p.goods[s]->frozen) (*m.mutable_list())[p.goods[s]->pet.guid] = s;
  }
  Push(out, Protocol::S2C_CHESS_FREEZE, std::move(m));
}

void Recruit::AppendState(const PlayerState& p, Outbox& out) const {
  AppendInfo(p, out);
  AppendPets(p, out);
  AppendShop(p, out);
  AppendFreeze(p, out);
}

uint32_t Recruit::GatheredExp(const Pet& pet) const {
  uint32_t total = pet.level >= kMaxLevel ? 0 : pet.exp;
  for (uint32_t level = 1; level < pet.level; ++level) total += static_cast<uint32_t>(data_.LevelExp(pet.kind, level));
  return total;
}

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
  if (leveled) Raise(p, Trigger::LevelUp, slot, live);
  return leveled;
}

void Recruit::Raise(PlayerState& p, game::Trigger trigger, uint32_t subject, Outbox& live) {
  if (depth_ > 8) return;  // abilities that trigger each other stop here
  ++depth_;
  for (uint32_t owner = 1; owner <= kArmySlots; ++owner) {
    if (!p.army[owner]) continue;
    const std::string owner_guid = p.army[owner]->guid;
    std::vector<const Ability*> abilities;
    if (const Ability* own = data_.PetAbility(p.army[owner]->kind, p.army[owner]->level)) abilities.push_back(own);
    if (const GoodsKind* carried = data_.Goods(p.army[owner]->skill); carried && !carried->effect.empty()) {
      abilities.push_back(&carried->effect);
    }
    for (const Ability* a : abilities) {
      if (static_cast<game::Trigger>(a->trigger) != trigger) continue;
      bool match = false;
      switch (static_cast<Trigby>(a->trigby)) {
        case Trigby::Self:
          match = owner == subject;
          break;
        case Trigby::AnyFriend:
          match = owner != subject && p.army[subject].has_value();
          break;
        case Trigby::FriendAhead:
          match = subject < owner && p.army[subject].has_value();
          for (uint32_t s = subject + 1; s < owner && match; ++s) match = !p.army[s];
          break;
        case Trigby::AnyEnemy:
          break;  // no enemies in the recruit phase
      }
      // The pet may have left (sold, fainted) through an earlier ability.
      if (match && p.army[owner] && p.army[owner]->guid == owner_guid) Fire(p, owner, *a, subject, live, false, nullptr);
    }
  }
  --depth_;
}

void Recruit::Fire(PlayerState& p, uint32_t owner, const Ability& ability, uint32_t subject, Outbox& live,
                   bool quiet, std::vector<std::string>* affected) {
  for (size_t i = 0; i < ability.effects.size() && p.army[owner]; ++i) {
    const auto& e = ability.effects[i];
    const auto kind = static_cast<TargetKind>(i < ability.targets.size() ? ability.targets[i] : 1);
    std::vector<uint32_t> friends;
    for (uint32_t s = 1; s <= kArmySlots; ++s) {
      if (p.army[s] && s != owner) friends.push_back(s);
    }
    auto pick = [&](size_t count) {
      std::vector<uint32_t> out;
      while (!friends.empty() && out.size() < count) {
        const size_t k = rng_() % friends.size();
        out.push_back(friends[k]);
        friends.erase(friends.begin() + static_cast<long>(k));
      }
      std::sort(out.begin(), out.end());
      return out;
    };
    std::vector<uint32_t> targets;
    bool shop = false, player = false;
    switch (kind) {
      case TargetKind::Self: targets = {owner}; break;
      case TargetKind::FriendAhead:
        for (auto it = friends.rbegin(); it != friends.rend() && targets.empty(); ++it) {
          if (*it < owner) targets = {*it};
        }
        break;
      case TargetKind::FriendBehind:
        for (uint32_t s : friends) {
          if (s > owner && targets.empty()) targets = {s};
        }
        break;
      case TargetKind::OtherFriends: targets = friends; break;
      case TargetKind::OneRandomFriend: targets = pick(1); break;
      case TargetKind::TwoRandomFriends: targets = pick(2); break;
      case TargetKind::ThreeRandomFriends: targets = pick(3); break;
      case TargetKind::Subject:
        if (subject != owner && p.army[subject]) targets = {subject};
        break;
      case TargetKind::WholeArmy:
        targets = friends;
        targets.push_back(owner);
        std::sort(targets.begin(), targets.end());
        break;
      case TargetKind::Shop: shop = true; break;
      case TargetKind::Player: player = true; break;
      default: break;  // enemies and damagers belong to battles
    }
    if (targets.empty() && !shop && !player) continue;

    std::vector<std::string> guids;
    if (shop) guids.push_back(kWholeShop);
    for (uint32_t t : targets) guids.push_back(p.army[t]->guid);
    if (affected) affected->insert(affected->end(), guids.begin(), guids.end());
    // A skill names pets only; the whole shop ("-88") is for goods commands.
    std::vector<std::string> pets(guids.begin() + (shop ? 1 : 0), guids.end());
    if (!quiet) {
      CmdArgs args;
      args.from = p.army[owner]->guid;
      args.targets = std::move(pets);
      args.effs = std::vector<std::vector<int32_t>>{e};
      PushCmd(live, "skill", args);
    }

    const int32_t value = Arg(e, 1);
    const auto effect = static_cast<EffectKind>(Arg(e, 0));
    if (effect == EffectKind::Coin) {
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
      if (effect == EffectKind::Skill) ApplySkill(p, owner, 0, e, live);
      continue;
    }
    if (player) {
      if (effect == EffectKind::Skill) ApplySkill(p, owner, 0, e, live);
      continue;
    }
    for (uint32_t t : targets) {
      if (!p.army[t]) continue;
      Pet& pet = *p.army[t];
      switch (effect) {
        case EffectKind::Attack: pet.atk = StatChange(pet.atk, value); break;
        case EffectKind::Health: pet.health = StatChange(pet.health, value); break;
        case EffectKind::Buff:
          pet.atk = StatChange(pet.atk, value);
          pet.health = StatChange(pet.health, Arg(e, 2));
          break;
        case EffectKind::TmpAtk: pet.tmp_atk = StatChange(pet.atk + pet.tmp_atk, value) - pet.atk; break;
        case EffectKind::TmpHealth: pet.tmp_health = StatChange(pet.health + pet.tmp_health, value) - pet.health; break;
        case EffectKind::Experience: GainExp(p, t, static_cast<uint32_t>(std::max(0, value)), live); break;
        case EffectKind::Shield: pet.shield_times = std::max(pet.shield_times, std::max(1, value)); break;
        case EffectKind::Immuneinjury: pet.immune = std::max(pet.immune, value); break;
        case EffectKind::Damage: pet.health = std::max(0, pet.health - std::max(0, value)); break;
        case EffectKind::SecKill:
          if (value <= 0 || pet.shown_health() <= value) pet.health = 0;
          break;
        case EffectKind::Skill: ApplySkill(p, owner, t, e, live); break;
        default: break;
      }
    }
  }
  RemoveFainted(p, live);
}

void Recruit::SummonInto(PlayerState& p, uint32_t owner, uint32_t near_slot, uint32_t kind, uint32_t level,
                         int32_t atk, int32_t health, Outbox& live) {
  const PetKind* k = data_.Pet(kind);
  if (!k) return;
  uint32_t free = 0;
  for (uint32_t s = std::max<uint32_t>(1, near_slot); s <= kArmySlots && !free; ++s) free = p.army[s] ? 0 : s;
  if (!free) return;
  Pet summoned = NewPet(kind);
  summoned.level = std::min(std::max<uint32_t>(1, level), kMaxLevel);
  if (summoned.level >= kMaxLevel) summoned.exp = 1;
  if (atk > 0) summoned.atk = std::clamp(atk, 1, kStatCap);
  if (health > 0) summoned.health = std::clamp(health, 1, kStatCap);
  p.army[free] = summoned;
  CmdArgs s;
  if (p.army[owner]) s.from = p.army[owner]->guid;
  s.pet = &*p.army[free];
  s.pet_slot = free;
  PushCmd(live, "summon", s);
  Raise(p, Trigger::Summoned, free, live);
}

void Recruit::ApplySkill(PlayerState& p, uint32_t owner, uint32_t target, const std::vector<int32_t>& e, Outbox& live) {
  const int32_t a = Arg(e, 2), b = Arg(e, 3), c = Arg(e, 4), d = Arg(e, 5);
  Pet* t = target && p.army[target] ? &*p.army[target] : nullptr;
  const Pet* o = p.army[owner] ? &*p.army[owner] : nullptr;
  switch (static_cast<SkillId>(Arg(e, 1))) {
    case SkillId::Summon: SummonInto(p, owner, target ? target : owner, static_cast<uint32_t>(a), static_cast<uint32_t>(b), c, d, live); break;
    case SkillId::SummonCopy:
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
        GainExp(p, target, static_cast<uint32_t>(data_.LevelExp(t->kind, t->level)) - t->exp, live);
      }
      break;
    case SkillId::AtkMultiply:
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
      if (t && o && target != owner) GainExp(p, target, GatheredExp(*o), live);
      break;
    case SkillId::FreeRolls: p.free_rolls += static_cast<uint32_t>(std::max(0, a)); break;
    case SkillId::PetDiscount: p.pet_discount += std::max(0, a); break;
    case SkillId::GoodsDiscount: p.goods_discount += std::max(0, a); break;
    case SkillId::CoinsNextTurn: p.coins_next_turn += static_cast<uint32_t>(std::max(0, a)); break;
    case SkillId::Interest:
      if (a > 0) p.coins_next_turn += std::min(p.coins / static_cast<uint32_t>(a), static_cast<uint32_t>(std::max(0, b)));
      break;
    case SkillId::CoinsPerLevel:
      for (const auto& pet : p.army) {
        if (pet && pet->level >= static_cast<uint32_t>(std::max(0, a))) ++p.coins;
      }
      break;
    case SkillId::ShopPetOfTier: {
      const int32_t tier = std::min(a, TierForRound(p.round));
      std::vector<uint32_t> pool;
      for (const auto& [id, k] : data_.pets) {
        if (k.tier == tier && !k.summoned_only) pool.push_back(id);
      }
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
      for (uint32_t s = 1; s <= kShopGoodsSlots && !goods.empty(); ++s) {
        if (p.goods[s] && p.goods[s]->frozen) continue;
        const GoodsKind& g = data_.goods.at(goods[rng_() % goods.size()]);
        Pet item;
        item.guid = new_guid_();
        item.kind = g.id;
        item.name = g.name;
        p.goods[s] = Offer{item, false};
      }
      break;
    }
    default:
      break;  // battle skills
  }
}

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

ActionResult Recruit::Buy(PlayerState& p, const Shopping& r) {
  if (p.turn_ended) return Refuse(ErrorCode::Unknown);
  if (!ValidSlot(r.index(), kShopPetSlots) || !ValidSlot(r.slot(), kArmySlots)) return Refuse(ErrorCode::Unknown);
  auto& offer = p.shop[r.index()];
  if (!offer || offer->pet.guid != r.guid()) return Refuse(ErrorCode::Unknown);
  auto& target = p.army[r.slot()];
  if (target && target->kind != offer->pet.kind) return Refuse(ErrorCode::Unknown);
  const int32_t cost = PetCost(p, offer->pet.kind);
  if (p.coins < static_cast<uint32_t>(cost)) return Refuse(ErrorCode::NotEnoughCoin);

  ActionResult result;
  Push(result.out, Protocol::C2S_CHESS_BUY, r);
  p.coins -= static_cast<uint32_t>(cost);
  const bool was_frozen = offer->frozen;
  Outbox live;
  uint32_t pet_message = Protocol::S2C_PLAYER_PET;
  if (!target) {
    target = offer->pet;
    offer.reset();
    Raise(p, Trigger::Buy, r.slot(), live);
  } else {
    offer.reset();
    pet_message = GainExp(p, r.slot(), 1, live) ? Protocol::S2C_PET_LEVELUP : Protocol::S2C_PET_EXP;
    Raise(p, Trigger::Buy, r.slot(), live);
  }
  result.out.insert(result.out.end(), live.begin(), live.end());
  AppendPets(p, result.out);
  if (p.army[r.slot()]) {
    if (pet_message == Protocol::S2C_PLAYER_PET) {
      PlayerPet m;
      m.set_guid(p.guid);
      FillPet(*p.army[r.slot()], r.slot(), 0, *m.mutable_pet());
      Push(result.out, pet_message, std::move(m));
    } else {
      _Pet m;
      FillPet(*p.army[r.slot()], r.slot(), 0, m);
      Push(result.out, pet_message, std::move(m));
    }
  }
  AppendInfo(p, result.out);
  AppendShop(p, result.out);
  if (was_frozen) AppendFreeze(p, result.out);
  return result;
}

ActionResult Recruit::Sell(PlayerState& p, const PlayerPet& r) {
  if (p.turn_ended || !r.has_pet()) return Refuse(ErrorCode::Unknown);
  uint32_t slot = 0;
  for (uint32_t s = 1; s <= kArmySlots; ++s) {
    if (p.army[s] && p.army[s]->guid == r.pet().guid()) slot = s;
  }
  if (!slot) return Refuse(ErrorCode::Unknown);
  ActionResult result;
  Push(result.out, Protocol::C2S_CHESS_SELL, r);
  Outbox live;
  Raise(p, Trigger::Sell, slot, live);
  if (p.army[slot] && p.army[slot]->guid == r.pet().guid()) {
    p.coins += p.army[slot]->level;
    p.army[slot].reset();
  }
  result.out.insert(result.out.end(), live.begin(), live.end());
  AppendPets(p, result.out);
  AppendInfo(p, result.out);
  AppendShop(p, result.out);
  return result;
}

ActionResult Recruit::Roll(PlayerState& p) {
  if (p.turn_ended) return Refuse(ErrorCode::Unknown);
  if (p.free_rolls > 0) {
    --p.free_rolls;
  } else if (p.coins < 1) {
    return Refuse(ErrorCode::NotEnoughCoin);
  } else {
    p.coins -= 1;
  }
  Restock(p, true);
  ActionResult result;
  // The shop goes first: the answer's handler redraws the shop from what it holds.
  AppendShop(p, result.out);
  PushEmpty(result.out, Protocol::C2S_CHESS_ROLL);
  AppendInfo(p, result.out);
  AppendFreeze(p, result.out);
  return result;
}

ActionResult Recruit::Freeze(PlayerState& p, const Shopping& r) {
  if (p.turn_ended || r.guid().empty()) return Refuse(ErrorCode::Unknown);
  Offer* found = nullptr;
  for (auto& o : p.shop) {
    if (o && o->pet.guid == r.guid()) found = &*o;
  }
  for (auto& o : p.goods) {
    if (o && o->pet.guid == r.guid()) found = &*o;
  }
  if (!found) return Refuse(ErrorCode::Unknown);
  found->frozen = !found->frozen;
  ActionResult result;
  Push(result.out, Protocol::C2S_CHESS_FREEZE, r);
  AppendFreeze(p, result.out);
  return result;
}

ActionResult Recruit::UseGoods(PlayerState& p, const Shopping& r) {
  if (p.turn_ended) return Refuse(ErrorCode::Unknown);
  if (!ValidSlot(r.index(), kShopGoodsSlots) || !ValidSlot(r.slot(), kArmySlots)) return Refuse(ErrorCode::Unknown);
  auto& offer = p.goods[r.index()];
  if (!offer || offer->pet.guid != r.guid() || !p.army[r.slot()]) return Refuse(ErrorCode::Unknown);
  const GoodsKind* goods = data_.Goods(offer->pet.kind);
  if (!goods) return Refuse(ErrorCode::SysError);
  const int32_t cost = GoodsCost(p, goods->id);
  if (p.coins < static_cast<uint32_t>(cost)) return Refuse(ErrorCode::NotEnoughCoin);

  ActionResult result;
  Push(result.out, Protocol::C2S_CHESS_USEGOODS, r);
  p.coins -= static_cast<uint32_t>(cost);
  const bool was_frozen = offer->frozen;
  offer.reset();
  Outbox live, effects;
  CmdArgs shown;
  shown.targets = std::vector<std::string>{};
  const auto trigger = static_cast<game::Trigger>(goods->effect.trigger);
  if (trigger == Trigger::GoodsUsed || trigger == Trigger::None) {
    // Acts at once, relative to the pet it was given to; the goods command shows it.
    Fire(p, r.slot(), goods->effect, r.slot(), effects, true, &*shown.targets);
  } else {
    p.army[r.slot()]->skill = goods->id;  // carried as a second ability
    shown.targets->push_back(p.army[r.slot()]->guid);
  }
  PushCmd(live, "goods", shown);
  live.insert(live.end(), effects.begin(), effects.end());
  if (p.army[r.slot()]) Raise(p, Trigger::GoodsUsed, r.slot(), live);
  result.out.insert(result.out.end(), live.begin(), live.end());
  AppendPets(p, result.out);
  AppendInfo(p, result.out);
  AppendShop(p, result.out);
  if (was_frozen) AppendFreeze(p, result.out);
  return result;
}

ActionResult Recruit::Merge(PlayerState& p, const Shopping& r) {
  if (p.turn_ended) return Refuse(ErrorCode::Unknown);
  const uint32_t to = r.slot(), from = r.index();
  if (!ValidSlot(to, kArmySlots) || !ValidSlot(from, kArmySlots) || to == from) return Refuse(ErrorCode::Unknown);
  if (!p.army[to] || !p.army[from] || p.army[to]->kind != p.army[from]->kind) return Refuse(ErrorCode::Unknown);
  if (p.army[to]->level >= kMaxLevel && p.army[from]->level >= kMaxLevel) return Refuse(ErrorCode::Unknown);

  ActionResult result;
  Push(result.out, Protocol::C2S_PET_LEVELUP, r);
  const Pet source = *p.army[from];
  p.army[from].reset();
  Pet& target = *p.army[to];
  target.tmp_atk = std::max(target.tmp_atk, source.tmp_atk);
  target.tmp_health = std::max(target.tmp_health, source.tmp_health);
  if (!target.skill) target.skill = source.skill;
  // The copy brings one point for itself and everything it had gathered.
  const uint32_t gathered = 1 + GatheredExp(source);
  Outbox live;
  const bool leveled = GainExp(p, to, gathered, live);
  result.out.insert(result.out.end(), live.begin(), live.end());
  AppendPets(p, result.out);
  if (p.army[to]) {
    _Pet m;
    FillPet(*p.army[to], to, 0, m);
    Push(result.out, leveled ? Protocol::S2C_PET_LEVELUP : Protocol::S2C_PET_EXP, std::move(m));
  }
  return result;
}

// Pets no longer in the army (merged away since the client built the formation) are ignored;
// the named ones must take distinct slots.
bool Recruit::ValidFormation(const PlayerState& p, const PetsFormation& r) const {
  std::set<uint32_t> slots;
  for (const auto& [guid, slot] : r.pets()) {
    bool mine = false;
    for (const auto& pet : p.army) mine |= pet && pet->guid == guid;
    if (!mine) continue;
    if (!ValidSlot(slot, kArmySlots) || !slots.insert(slot).second) return false;
  }
  return true;
}

// The named pets take their places; the others keep theirs where free, else the free slots
// in order, so their order stays.
void Recruit::ApplyFormation(PlayerState& p, const PetsFormation& r) {
  Army arranged;
  std::vector<Pet> rest;
  for (uint32_t s = 1; s <= kArmySlots; ++s) {
    auto& pet = p.army[s];
    if (!pet) continue;
    auto named = r.pets().find(pet->guid);
    if (named == r.pets().end()) continue;
    arranged[named->second] = std::move(pet);
    pet.reset();
  }
  for (uint32_t s = 1; s <= kArmySlots; ++s) {
    auto& pet = p.army[s];
    if (!pet) continue;
    if (!arranged[s]) {
      arranged[s] = std::move(pet);
    } else {
      rest.push_back(std::move(*pet));
    }
  }
  std::size_t next = 0;
  for (uint32_t s = 1; s <= kArmySlots && next < rest.size(); ++s) {
    if (!arranged[s]) arranged[s] = std::move(rest[next++]);
  }
  p.army = std::move(arranged);
}

ActionResult Recruit::Formation(PlayerState& p, const PetsFormation& r, uint32_t answer_id) {
  if (p.turn_ended || !ValidFormation(p, r)) return Refuse(ErrorCode::Unknown);
  ApplyFormation(p, r);
  ActionResult result;
  Push(result.out, answer_id, r);
  AppendPets(p, result.out);
  return result;
}

ActionResult Recruit::EndTurn(PlayerState& p, const PetsFormation& r) {
  if (p.turn_ended || !ValidFormation(p, r)) return Refuse(ErrorCode::Unknown);
  ApplyFormation(p, r);
  p.turn_ended = true;
  ActionResult result;
  Push(result.out, Protocol::C2S_CHESS_ENDTURN, r);
  Outbox live;
  for (uint32_t s = 1; s <= kArmySlots; ++s) {
    if (p.army[s]) Raise(p, Trigger::EndTurn, s, live);
  }
  if (!live.empty()) {
    result.out.insert(result.out.end(), live.begin(), live.end());
    AppendPets(p, result.out);
    AppendInfo(p, result.out);
  }
  return result;
}

}  // namespace pawarena::server::game
