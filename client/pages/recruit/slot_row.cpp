/*
 * Keeps one row's slot views and markers in step with the records and with the selected and
 * hovered numbers. Slots count from 1 and index 0 of both arrays is never read; At and Home refuse
 * numbers outside the row, while the loops need SetView to have filled every slot first.
 */
#include "client/pages/recruit/slot_row.h"

#include "client/pages/recruit/game_battle_slot.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace recruit {

SlotRow::SlotRow(const RowTraits& rowTraits) : traits(rowTraits) {}

// Defined here because the header only forward-declares GameBattleSlot, and unique_ptr needs the
// complete type to delete it.
SlotRow::~SlotRow() = default;

GameBattleSlot* SlotRow::At(int k) const {
  return k >= 1 && k <= traits.slots ? views_[static_cast<std::size_t>(k)].get() : nullptr;
}

bool SlotRow::Holds(int k) const {
  const auto* view = At(k);
  return view && view->pet.has_value();
}

engine::Vector3 SlotRow::Home(int k) const {
  return k >= 1 && k <= traits.slots ? homes_[static_cast<std::size_t>(k)] : engine::Vector3{};
}

void SlotRow::SetView(int k, std::unique_ptr<GameBattleSlot> view) {
  views_.at(static_cast<std::size_t>(k)) = std::move(view);
}

void SlotRow::Show(const std::map<std::uint32_t, _Pet>& records, std::map<std::string, GameBattleSlot*>& entities) {
  for (int k = 1; k <= traits.slots; ++k) {
    auto& view = *At(k);
    auto it = records.find(static_cast<std::uint32_t>(k));
    if (it == records.end()) {
      view.Refresh(nullptr);
      continue;
    }
    if (traits.type == common::SlotType::Shop) engine::Log::Info("Shop : {}", it->second.name());
    view.Refresh(&it->second);
    // Entries are only added or overwritten; guids of items no longer shown stay until the caller
    // clears the map.
    entities[it->second.guid()] = &view;
  }
}

void SlotRow::ReturnHome() {
  for (int k = 1; k <= traits.slots; ++k) At(k)->ResetPos();
}

bool SlotRow::MarkSelected() {
  bool any = false;
  for (int k = 1; k <= traits.slots; ++k) {
    auto& view = *At(k);
    view.SetSelect(selected == k);
    // A marker on a hidden view does not count as a selection.
    any = any || (view.item_select && view.item_select->activeSelf() && view.goRoot->activeSelf());
  }
  return any;
}

void SlotRow::MarkHover(bool suppressed) {
  for (int k = 1; k <= traits.slots; ++k) At(k)->SetHover(!suppressed && hover == k);
}

}  // namespace recruit
