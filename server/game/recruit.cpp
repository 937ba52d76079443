/*
 * Carries out a player's shopping and army changes on a PlayerState that the caller owns. An
 * action checks the request, pushes it back as the answer, changes the state, lets abilities react
 * through Raise or Fire, and appends the state the client has to redraw. Ability commands gather
 * in a separate `live` outbox first, so they can be placed after the answer and before the new
 * state. StartRound opens the turn by clearing `turn_ended`; EndTurn sets it, and from then on the
 * actions are refused until the next round.
 */
#include "server/game/recruit.h"

#include <algorithm>
#include <map>
#include <set>

#include "server/game/record_writer.h"
#include "server/game/recruit_messages.h"
#include "wire/Player.pb.h"
#include "wire/protocol.h"

namespace pawarena::server::game {
namespace {

using wire::Protocol;

ActionResult Refuse(ErrorCode code) { return ActionResult{code, {}}; }

bool ValidSlot(uint32_t slot, uint32_t count) { return slot >= 1 && slot <= count; }

}  // namespace

// `data` and `rng` are kept as references, so both must outlive this object, and each draw
// advances the caller's generator.
Recruit::Recruit(const GameData& data, std::mt19937_64& rng, GuidSource new_guid)
    : data_(data), rng_(rng), new_guid_(std::move(new_guid)) {}

// An unknown kind or a cost of 0 or less counts as 3. A discount cannot make a pet free: cost 3
// with discount 5 gives max(1, -2) = 1.
int32_t Recruit::PetCost(const PlayerState& p, uint32_t kind) const {
  const PetKind* pet = data_.Pet(kind);
  const int32_t cost = pet && pet->cost > 0 ? pet->cost : 3;
  return std::max(1, cost - p.pet_discount);
}

// Same fallback of 3 as for pets, but the floor is 0, so a discount of 3 makes such goods free.
int32_t Recruit::GoodsCost(const PlayerState& p, uint32_t kind) const {
  const GoodsKind* goods = data_.Goods(kind);
  const int32_t cost = goods && goods->cost > 0 ? goods->cost : 3;
  return std::max(0, cost - p.goods_discount);
}

// `at` throws for a kind that is not in the data, so callers pass ids taken from it or looked up
// before.
Pet Recruit::NewPet(uint32_t kind) {
  const PetKind& k = data_.pets.at(kind);
  Pet pet;
  pet.guid = new_guid_();
  pet.kind = kind;
  pet.name = k.name;
  pet.atk = Cap(k.atk);
  // At least 1, or RemoveFainted would take the new pet out of the army at its first pass.
  pet.health = std::max(1, Cap(k.health));
  return pet;
}

Pet Recruit::NewGoods(uint32_t kind) {
  const GoodsKind& g = data_.goods.at(kind);
  Pet item;
  item.guid = new_guid_();
  item.kind = g.id;
  item.name = g.name;
  return item;
}

// Slots draw independently from everything up to the round's tier, so one kind can turn up several
// times. With no candidate the slot stays empty. A kept offer also keeps its frozen flag and so
// survives further rolls until Freeze toggles it.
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
    p.goods[s] = Offer{NewGoods(goods[rng_() % goods.size()]), false};
  }
}

Outbox Recruit::StartRound(PlayerState& p, uint32_t round) {
  // Set before Restock, which derives the tier from it.
  p.round = round;
  // Unspent coins are dropped: with 4 left over and 2 promised for this turn, the player starts at
  // 10 + 2 = 12. The promise is cleared before the abilities below run, so coins they promise
  // count for the round after.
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
  // The shop is filled before the start-of-turn abilities, so those that change offers act on the
  // new ones.
  Restock(p, true);
  Outbox live;
  for (uint32_t s = 1; s <= kArmySlots; ++s) {
    if (p.army[s]) Raise(p, Trigger::StartTurn, s, live);
  }
  return live;
}

ActionResult Recruit::Buy(PlayerState& p, const Shopping& r) {
  if (p.turn_ended) return Refuse(ErrorCode::Unknown);
  if (!ValidSlot(r.index(), kShopPetSlots) || !ValidSlot(r.slot(), kArmySlots)) return Refuse(ErrorCode::Unknown);
  auto& offer = p.shop[r.index()];
  // The guid ties the request to the offer the client saw; if the slot has since been refilled,
  // the purchase is refused instead of taking another pet.
  if (!offer || offer->pet.guid != r.guid()) return Refuse(ErrorCode::Unknown);
  auto& target = p.army[r.slot()];
  if (target && target->kind != offer->pet.kind) return Refuse(ErrorCode::Unknown);
  const int32_t cost = PetCost(p, offer->pet.kind);
  if (p.coins < static_cast<uint32_t>(cost)) return Refuse(ErrorCode::NotEnoughCoin);

  ActionResult result;
  Push(result.out, Protocol::C2S_CHESS_BUY, r);
  p.coins -= static_cast<uint32_t>(cost);
  // Read now because the offer is emptied below; the freeze list is sent again only when a frozen
  // offer left the shop.
  const bool was_frozen = offer->frozen;
  Outbox live;
  uint32_t pet_message = Protocol::S2C_PLAYER_PET;
  if (!target) {
    target = offer->pet;
    offer.reset();
    Raise(p, Trigger::Buy, r.slot(), live);
  } else {
    // A copy bought onto a pet of its kind is used up as one point of experience. GainExp raises
    // LevelUp before Buy is raised, and its result picks the message that ends the pet update.
    offer.reset();
    pet_message = GainExp(p, r.slot(), 1, live) ? Protocol::S2C_PET_LEVELUP : Protocol::S2C_PET_EXP;
    Raise(p, Trigger::Buy, r.slot(), live);
  }
  result.out.insert(result.out.end(), live.begin(), live.end());
  AppendPets(p, result.out);
  // An ability may have removed the pet in the meantime; then there is nothing to describe.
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
  // Raised while the pet still stands in its slot, since Raise asks only pets in the army and the
  // sold pet's own ability would otherwise stay silent.
  Raise(p, Trigger::Sell, slot, live);
  // The guid is compared again because an ability can empty the slot or put another pet there. The
  // price is the level after the abilities ran, so a level 2 pet brings 2 coins.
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
  // Free rolls are used up before any coin is spent; a paid roll costs 1.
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
  // Pets and goods are both searched by guid alone, so the request's index plays no part. A second
  // request for the same offer thaws it.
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
  // The offer came from the server's own stock, so a kind without data is reported as a system
  // error and not as a bad request.
  if (!goods) return Refuse(ErrorCode::SysError);
  const int32_t cost = GoodsCost(p, goods->id);
  if (p.coins < static_cast<uint32_t>(cost)) return Refuse(ErrorCode::NotEnoughCoin);

  ActionResult result;
  Push(result.out, Protocol::C2S_CHESS_USEGOODS, r);
  p.coins -= static_cast<uint32_t>(cost);
  const bool was_frozen = offer->frozen;
  offer.reset();
  // Kept apart because the goods command lists the pets reached, which is known only after Fire;
  // `effects` is then appended behind that command.
  Outbox live, effects;
  CmdArgs shown;
  // Set to an empty list so that Fire has something to fill; it runs quietly here and writes no
  // skill command of its own.
  shown.targets = std::vector<std::string>{};
  const auto trigger = static_cast<game::Trigger>(goods->effect.trigger);
  if (trigger == Trigger::GoodsUsed || trigger == Trigger::None) {
    // Acts at once, relative to the pet it was given to; the goods command shows it.
    Fire(p, r.slot(), goods->effect, r.slot(), effects, true, &*shown.targets);
  } else {
    // A pet carries one goods effect at a time, so this replaces an earlier one.
    p.army[r.slot()]->skill = goods->id;  // carried as a second ability
    shown.targets->push_back(p.army[r.slot()]->guid);
  }
  PushCmd(live, "goods", shown);
  live.insert(live.end(), effects.begin(), effects.end());
  // The goods may have made the pet faint, and then its use triggers nothing.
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
  // Copied and taken out before GainExp, so level-up abilities no longer count the source and its
  // slot is free for a summon.
  const Pet source = *p.army[from];
  p.army[from].reset();
  Pet& target = *p.army[to];
  // The larger temporary value wins, they are not added: 2 and 3 give 3.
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
    // insert reports false for a slot already named. Pets skipped above are not checked, so a
    // stale entry cannot spoil the rest.
    if (!ValidSlot(slot, kArmySlots) || !slots.insert(slot).second) return false;
  }
  return true;
}

// The named pets take their places; the others keep theirs where free, else the free slots
// in order, so their order stays.
void Recruit::ApplyFormation(PlayerState& p, const PetsFormation& r) {
  // ValidFormation must have passed, because the requested slots index this array unchecked. With
  // A in 1, B in 2 and only B named for slot 1, B goes to 1, A loses its place and lands in 2, the
  // first free slot.
  Army arranged;
  std::vector<Pet> rest;
  for (uint32_t s = 1; s <= kArmySlots; ++s) {
    auto& pet = p.army[s];
    if (!pet) continue;
    auto named = r.pets().find(pet->guid);
    if (named == r.pets().end()) continue;
    arranged[named->second] = std::move(pet);
    // A moved-from optional still holds a value; without the reset the second loop would place an
    // empty shell of this pet.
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
    // Room is certain: the army has at most five pets for the five slots, so none is lost here.
    if (!arranged[s]) arranged[s] = std::move(rest[next++]);
  }
  p.army = std::move(arranged);
}

// The caller picks the id under which the request is echoed, so one routine can answer more than
// one message.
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
  // The final places come first, because end-of-turn abilities choose their targets by slot. Raise
  // does not look at `turn_ended`, so setting it before them does not hold them back.
  ApplyFormation(p, r);
  p.turn_ended = true;
  ActionResult result;
  Push(result.out, Protocol::C2S_CHESS_ENDTURN, r);
  Outbox live;
  for (uint32_t s = 1; s <= kArmySlots; ++s) {
    if (p.army[s]) Raise(p, Trigger::EndTurn, s, live);
  }
  // Without ability commands the answer stands alone and no state is sent.
  if (!live.empty()) {
    result.out.insert(result.out.end(), live.begin(), live.end());
    AppendPets(p, result.out);
    AppendInfo(p, result.out);
  }
  return result;
}

}  // namespace pawarena::server::game
