#pragma once

#include <cstdint>

#include "client/pages/common/slot_base.h"

namespace recruit {

class GameBattle;

// The view of one slot of the recruit page: a pet or goods with its numbers, tier, freeze,
// hover and select markers, experience bar and the small animations of a purchase, experience
// and a summon. Pointer events pass through it to the placeholder beneath, also while dragged.
class GameBattleSlot : public common::SlotBase {
 public:
  static constexpr const char* kExpEffect = "Effect/CFX3_Hit_Light_C_Air";

  GameBattle* gameBattle = nullptr;
  engine::GameObject* item_freeze = nullptr;
  engine::Image* img_quality = nullptr;

  // `page` is the recruit page; anything else leaves `gameBattle` unset and builds nothing.
  void Init(std::int32_t index, ui::UIBase* page) override;
  void InitType(common::SlotType type, bool army) override;
  void Refresh(const _Pet* pet) override;
  // Home, and shown exactly when the slot holds a record.
  void ResetPos() override;
  void Summon(common::SlotBase* target, const common::CmdArgs* arg, common::SlotBase* from) override;

  void SetHover(bool on);
  void SetSelect(bool on);
  bool IsFreeze() const;
  // The frozen marker from the session freeze map, by guid alone.
  void RefreshFreeze();
  void OnEffectBuy();
  void OnEffectExp();
  void Goods() { OnEffectExp(); }

 private:
  void ShakeIcon();
  void ShowHat(const _Pet& shown);
  void ShowTier(std::int32_t rank);
};

}  // namespace recruit
