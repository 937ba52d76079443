/*
 * Picks one move from a view by trying the kinds of move in a fixed order and returning the first
 * whose conditions and dice allow it; ending the turn is what remains. The dice come from the
 * seeded generator, so the moves depend on the seed and the calls before.
 */
#include "client/bot/recruit_policy.h"

#include "wire/game_rules.h"

namespace bot {
namespace {

// Slots start at 1, which leaves 0 free to mean that none was found.
std::uint32_t FirstEmpty(const std::map<std::uint32_t, std::uint32_t>& army) {
  for (std::uint32_t slot = 1; slot <= wire::kArmySlots; ++slot) {
    if (!army.count(slot)) return slot;
  }
  return 0;
}

std::uint32_t SlotOfKind(const std::map<std::uint32_t, std::uint32_t>& army, std::uint32_t kind) {
  for (const auto& [slot, k] : army) {
    if (k == kind) return slot;
  }
  return 0;
}

}  // namespace

RecruitAction RecruitPolicy::Next(const RecruitView& view, int actionsThisTurn) {
  using K = RecruitAction::Kind;
  if (actionsThisTurn >= kMaxActionsPerTurn || view.coins == 0) return {K::EndTurn, 0, 0};

  // Two of a kind in the army: merge them.
  for (auto a = view.army.begin(); a != view.army.end(); ++a) {
    for (auto b = std::next(a); b != view.army.end(); ++b) {
      // The pet in the higher slot is dragged onto the lower: equal kinds in 1 and 3 give from 3,
      // to 1.
      if (a->second == b->second && Chance(70)) return {K::Merge, b->first, a->first};
    }
  }
  if (!view.army.empty() && !view.food.empty() && view.coins >= cheapest && Chance(30)) {
    const auto goods = view.food.begin()->first;
    auto pet = view.army.begin();
    std::advance(pet, std::uniform_int_distribution<std::size_t>(0, view.army.size() - 1)(random_));
    return {K::UseGoods, goods, pet->first};
  }
  if (view.coins >= cheapest) {
    for (const auto& [slot, kind] : view.shop) {
      // Needs no free slot, so a full army can still buy a kind it has.
      if (const auto same = SlotOfKind(view.army, kind)) return {K::Buy, slot, same};
    }
    if (const auto empty = FirstEmpty(view.army); empty && !view.shop.empty()) {
      auto offer = view.shop.begin();
      std::advance(offer, std::uniform_int_distribution<std::size_t>(0, view.shop.size() - 1)(random_));
      return {K::Buy, offer->first, empty};
    }
  }
  if (view.army.size() == wire::kArmySlots && !view.offerHeld && Chance(25)) {
    return {K::Sell, view.army.begin()->first, 0};
  }
  if (!view.shop.empty() && Chance(10)) return {K::Freeze, view.shop.begin()->first, 0};
  if (view.coins >= 1 && Chance(40)) return {K::Roll, 0, 0};
  return {K::EndTurn, 0, 0};
}

}  // namespace bot
