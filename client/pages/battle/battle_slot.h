#pragma once

#include <cstdint>

#include "client/pages/common/slot_base.h"

namespace battle {

class BattleMain;

// One pet on the battle field. The opponent's side is mirrored so that the two armies face
// each other; a faint flies off the pet's own edge of the field.
class BattleSlot : public common::SlotBase {
 public:
  static constexpr float kFaintFlight = 0.4f;
  static constexpr float kFaintX = 1100;
  static constexpr float kFaintY = 160;
  static constexpr float kMoveTime = 0.2f;
  static constexpr int kHurtFontSize = 52;

  BattleMain* battleMain = nullptr;

  void Init(std::int32_t index, ui::UIBase* battle) override;
  void Refresh(const _Pet* pet) override;
  void InitType(common::SlotType slot, bool army) override;
  void Move(const common::RecordCmdStruct& cmd) override;
  void Faint() override;

  // Destroys the root with everything on it; the view is empty afterwards.
  void DestroyView();

 private:
  void ShowHat(const _Pet& shown);
};

}  // namespace battle
