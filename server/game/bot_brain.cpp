/*
 * Plays one shop turn by greedy rules: merge equal kinds, buy, sell the weakest pet, use goods or
 * roll, starting over after each success. Changes to the player go through Recruit, whose error
 * code decides whether a step counted. Once nothing more helps, it may freeze an offer, then lines
 * the army up by health and ends the turn. The random generator only decides rolls when coins are
 * few, and the freeze.
 */
#include "server/game/bot_brain.h"

#include <algorithm>

#include "wire/Player.pb.h"

namespace pawarena::server::game {
namespace {

// A level weighs as much as two points of stats: 3 attack, 4 health and level 2 give 11.
int32_t Strength(const Pet& p) { return p.shown_atk() + p.shown_health() + static_cast<int32_t>(p.level) * 2; }

// Stops after the first merge that succeeds, since the slots have changed by then; the caller
// repeats it until it returns false. A refused pair just leads on to the next.
bool MergeOnce(Recruit& recruit, PlayerState& p) {
  for (uint32_t a = 1; a <= kArmySlots; ++a) {
    for (uint32_t b = a + 1; b <= kArmySlots; ++b) {
      if (p.army[a] && p.army[b] && p.army[a]->kind == p.army[b]->kind) {
        Shopping r;
        r.set_slot(a);
        r.set_index(b);
        if (recruit.Merge(p, r).error == ErrorCode::OK) return true;
      }
    }
  }
  return false;
}

// The best shop offer to buy now and the army slot it goes to; false when nothing fits.
bool ChooseBuy(Recruit& recruit, const PlayerState& p, uint32_t& shop_slot, uint32_t& army_slot) {
  // -1 stands for "no fit", so the two output slots are written only when a real score beats it.
  // Ties keep the earlier slot.
  int32_t best = -1;
  for (uint32_t s = 1; s <= kShopPetSlots; ++s) {
    if (!p.shop[s] || p.coins < static_cast<uint32_t>(recruit.PetCost(p, p.shop[s]->pet.kind))) continue;
    const Pet& offer = p.shop[s]->pet;
    for (uint32_t a = 1; a <= kArmySlots; ++a) {
      int32_t score = -1;
      // The 100 puts a pet of a kind already owned ahead of one for an empty slot: strength 6
      // scores 106 against 20. An occupied slot of another kind, or one at the top level, stays at
      // -1.
      if (p.army[a] && p.army[a]->kind == offer.kind && p.army[a]->level < kMaxLevel) score = 100 + Strength(offer);
      if (!p.army[a]) score = Strength(offer);
      if (score > best) {
        best = score;
        shop_slot = s;
        army_slot = a;
      }
    }
  }
  return best >= 0;
}

}  // namespace

void BotBrain::PlayTurn(Recruit& recruit, PlayerState& p, std::mt19937_64& rng) {
  // The cap ends the loop even if steps keep succeeding.
  for (int step = 0; step < 40 && !p.turn_ended; ++step) {
    while (MergeOnce(recruit, p)) {}
    uint32_t shop_slot = 0, army_slot = 0;
    if (ChooseBuy(recruit, p, shop_slot, army_slot)) {
      Shopping r;
      r.set_guid(p.shop[shop_slot]->pet.guid);
      r.set_slot(army_slot);
      // For a purchase the index is the shop slot, while in MergeOnce it is the second army slot.
      r.set_index(shop_slot);
      if (recruit.Buy(p, r).error == ErrorCode::OK) continue;
    }
    // A full army: sell the weakest pet when an offer is clearly better.
    if (p.army_size() == kArmySlots && p.coins >= 2) {
      uint32_t weakest = 0;
      for (uint32_t a = 1; a <= kArmySlots; ++a) {
        // The army is full here, so every slot can be read without a check.
        if (!weakest || Strength(*p.army[a]) < Strength(*p.army[weakest])) weakest = a;
      }
      int32_t best_offer = 0;
      for (const auto& o : p.shop) {
        if (o) best_offer = std::max(best_offer, Strength(o->pet));
      }
      // The offer must lead by more than 3, so a weakest pet of 8 needs at least 12. Its level is
      // counted as coins towards the 3 required.
      if (best_offer > Strength(*p.army[weakest]) + 3 && p.coins + p.army[weakest]->level >= 3) {
        PlayerPet r;
        r.mutable_pet()->set_guid(p.army[weakest]->guid);
        r.mutable_pet()->set_slot(weakest);
        if (recruit.Sell(p, r).error == ErrorCode::OK) continue;
      }
    }
    // Goods for the strongest pet.
    uint32_t strongest = 0;
    for (uint32_t a = 1; a <= kArmySlots; ++a) {
      if (p.army[a] && (!strongest || Strength(*p.army[a]) > Strength(*p.army[strongest]))) strongest = a;
    }
    bool fed = false;
    for (uint32_t g = 1; g <= kShopGoodsSlots && strongest && !fed; ++g) {
      if (!p.goods[g] || p.coins < static_cast<uint32_t>(recruit.GoodsCost(p, p.goods[g]->pet.kind))) continue;
      // While the army has room, 3 coins must remain after the goods: a price of 2 needs 5 coins.
      if (p.coins < static_cast<uint32_t>(recruit.GoodsCost(p, p.goods[g]->pet.kind)) + 3 && p.army_size() < kArmySlots)
        continue;
      Shopping r;
      r.set_guid(p.goods[g]->pet.guid);
      r.set_slot(strongest);
      r.set_index(g);
      fed = recruit.UseGoods(p, r).error == ErrorCode::OK;
    }
    if (fed) continue;
    // Four or more coins always roll, exactly 3 never do, and 1 or 2 do so one time in four.
    if (p.coins >= 4 || (p.coins >= 1 && p.coins < 3 && rng() % 4 == 0)) {
      if (recruit.Roll(p).error == ErrorCode::OK) continue;
    }
    break;
  }
  // Keep the best offer for next round when money ran out.
  if (p.coins < 3) {
    uint32_t keep = 0;
    for (uint32_t s = 1; s <= kShopPetSlots; ++s) {
      if (p.shop[s] && !p.shop[s]->frozen && (!keep || Strength(p.shop[s]->pet) > Strength(p.shop[keep]->pet)))
        keep = s;
    }
    if (keep && rng() % 2 == 0) {
      Shopping r;
      r.set_guid(p.shop[keep]->pet.guid);
      recruit.Freeze(p, r);
    }
  }
  // Toughest in front.
  std::vector<const Pet*> pets;
  for (const auto& pet : p.army) {
    if (pet) pets.push_back(&*pet);
  }
  // The stable sort keeps pets of equal health in their present order.
  std::stable_sort(pets.begin(), pets.end(),
                   [](const Pet* a, const Pet* b) { return a->shown_health() > b->shown_health(); });
  PetsFormation formation;
  // Places run from 1 without gaps, even if the army had empty slots.
  for (size_t i = 0; i < pets.size(); ++i) (*formation.mutable_pets())[pets[i]->guid] = static_cast<uint32_t>(i + 1);
  if (!p.turn_ended) recruit.EndTurn(p, formation);
}

}  // namespace pawarena::server::game
