#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "client/pages/common/slot_type.h"
#include "engine/math/vector3.h"
#include "wire/Player.pb.h"
#include "wire/game_rules.h"

namespace recruit {

class GameBattleSlot;

// What dropping an item of a row onto an army slot asks the server for.
enum class DropMeaning { MoveInArmy, Buy, UseGoods };

// How the rows of the recruit page differ, as data.
struct RowTraits {
  common::SlotType type;
  int slots;
  // The row's container; its placeholders are "item1" to "item{slots}".
  const char* block;
  // The table the tip panel reads for the row's items.
  const char* tipConfig;
  // Played on a click on a placeholder, or none.
  const char* clickSound;
  DropMeaning drop;
};

// One row of slots on the recruit page: the home positions of its placeholders, its slot
// views (slot k at k, 1-based), the selected slot and the slot under the pointer.
class SlotRow {
 public:
  static constexpr int kMaxSlots = static_cast<int>(wire::kArmySlots);

  explicit SlotRow(const RowTraits& rowTraits);
  SlotRow(const SlotRow&) = delete;
  SlotRow& operator=(const SlotRow&) = delete;
  ~SlotRow();

  const RowTraits traits;
  std::optional<int> selected;
  std::optional<int> hover;

  // Slot view k, or null for a number outside the row.
  GameBattleSlot* At(int k) const;
  // Slot k exists and its view holds an item.
  bool Holds(int k) const;
  bool Holds(const std::optional<int>& k) const { return k && Holds(*k); }
  engine::Vector3 Home(int k) const;
  void SetHome(int k, engine::Vector3 at) { homes_.at(static_cast<std::size_t>(k)) = at; }
  void SetView(int k, std::unique_ptr<GameBattleSlot> view);

  // Slot k shows records[k] or is emptied; the guid of each shown record maps to its view.
  void Show(const std::map<std::uint32_t, _Pet>& records, std::map<std::string, GameBattleSlot*>& entities);
  // Every view back home, shown exactly when it holds an item.
  void ReturnHome();
  // The select markers from `selected`; whether one is on.
  bool MarkSelected();
  // The hover markers from `hover`, all off when `suppressed`.
  void MarkHover(bool suppressed);

 private:
  std::array<engine::Vector3, kMaxSlots + 1> homes_{};
  std::array<std::unique_ptr<GameBattleSlot>, kMaxSlots + 1> views_;
};

}  // namespace recruit
