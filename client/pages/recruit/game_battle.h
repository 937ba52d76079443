#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/net/network_bridge.h"
#include "client/pages/common/record_cmd_struct.h"
#include "client/pages/common/slot_type.h"
#include "client/ui/ui_base.h"
#include "engine/math/vector3.h"

namespace engine {
class Image;
class Text;
struct PointerEventData;
}  // namespace engine

namespace ui {
class CountDownTime;
}

namespace recruit {

class GameBattleSlot;

// The recruit page ("game.game_battle"): the resource bar, the army, shop and goods rows, the
// tip panel and the buttons of a round's recruit phase. It decides no rule: it shows the
// session data and sends the player's intentions.
class GameBattle : public ui::UIBase {
 public:
  static constexpr int kRowSlots = 5;
  static constexpr int kGoodsSlots = 2;
  static constexpr int kMaxWins = 10;
  static constexpr const char* kPetConfig = "petattr";
  static constexpr const char* kGoodsConfig = "propattr";
  // The server's target for every shop slot in a goods command.
  static constexpr const char* kWholeShop = "-88";

  GameBattle();
  ~GameBattle() override;

  engine::Text* txt_gold = nullptr;
  engine::GameObject* item_cut = nullptr;
  engine::Text* txt_cut = nullptr;
  engine::Text* txt_hp = nullptr;
  engine::Text* txt_star = nullptr;
  engine::Text* txt_turn = nullptr;
  engine::Text* txt_desc = nullptr;
  engine::Text* txt_name = nullptr;
  engine::GameObject* txt_matchCountDown = nullptr;
  ui::CountDownTime* cdt = nullptr;
  engine::Image* img_quality = nullptr;
  engine::Image* img_level = nullptr;
  engine::Image* img_freeze = nullptr;
  engine::GameObject* bt_level = nullptr;
  engine::GameObject* bt_roll = nullptr;
  engine::GameObject* bt_sell = nullptr;
  engine::GameObject* bt_freeze = nullptr;
  engine::GameObject* bt_turn = nullptr;
  engine::GameObject* bt_menu = nullptr;
  engine::GameObject* block_army = nullptr;
  engine::GameObject* block_shop = nullptr;
  engine::GameObject* block_food = nullptr;
  engine::GameObject* block_tip = nullptr;
  engine::GameObject* block_look = nullptr;

  // Entry k is slot k; entry 0 stays empty.
  std::array<engine::Vector3, kRowSlots + 1> armyPos{};
  std::array<engine::Vector3, kRowSlots + 1> shopPos{};
  std::array<engine::Vector3, kGoodsSlots + 1> foodPos{};
  std::array<std::unique_ptr<GameBattleSlot>, kRowSlots + 1> slotArmy;
  std::array<std::unique_ptr<GameBattleSlot>, kRowSlots + 1> slotShop;
  std::array<std::unique_ptr<GameBattleSlot>, kGoodsSlots + 1> slotFood;
  // Guid to the view that shows it; entries are added or replaced, never removed.
  std::map<std::string, GameBattleSlot*> entityList;

  int curSelectArmy = -1, curSelectShop = -1, curSelectFood = -1;
  int curHoverArmy = -1, curHoverShop = -1, curHoverFood = -1;
  bool isShowLevel = false;
  std::map<std::string, std::function<void(common::RecordCmdStruct&)>> cmdActions;
  // Round to the tier that opens with it.
  std::map<int, int> lv;

  // Page hooks.
  std::vector<ui::WidgetBinding> Widgets() override;
  void InitEvent() override;
  void Init() override;
  void Refresh(const std::any& data) override;
  void OnShow() override;
  void InitUIEvent();

  // Refreshes from the session data.
  void RefreshProp();
  void RefreshArmy();
  void RefreshShop();
  void RefreshFood();
  void Freeeze();

  // Network handlers.
  void OnPlayerInfo(int code, const net::MessagePtr& message);
  void OnPlayerPets(int code, const net::MessagePtr& message);
  void OnPlayerPet(int code, const net::MessagePtr& message);
  void OnShopUpdate(int code, const net::MessagePtr& message);
  void OnPetExp(int code, const net::MessagePtr& message);
  void OnStartTurn(int code, const net::MessagePtr& message);
  void OnStartOfBattle(int code, const net::MessagePtr& message);
  void OnEndOfBattle(int code, const net::MessagePtr& message);
  // Drops the pending switch to the battle page (the player gave the game up meanwhile).
  void CancelBattleSwitch();
  // The game was given up (common::kGameGivenUp): no switch follows, and the page closes.
  void OnGameGivenUp(foundation::EventParams params);
  void OnFreeze(int code, const net::MessagePtr& message);
  void OnChessCmd(int code, const net::MessagePtr& message);
  void OnBuyAnswer(int code, const net::MessagePtr& message);
  void OnSellAnswer(int code, const net::MessagePtr& message);
  void OnRollAnswer(int code, const net::MessagePtr& message);
  void OnFreezeAnswer(int code, const net::MessagePtr& message);
  void OnEndTurnAnswer(int code, const net::MessagePtr& message);
  void OnUseGoodsAnswer(int code, const net::MessagePtr& message);
  void OnLevelUpAnswer(int code, const net::MessagePtr& message);
  void OnErrorCode(int code, const net::MessagePtr& message);

  // Live commands.
  void OnCmdFaint(common::RecordCmdStruct& cmd);
  void OnCmdReborn(common::RecordCmdStruct& cmd);
  void OnCmdSummon(common::RecordCmdStruct& cmd);
  void OnCmdGoods(common::RecordCmdStruct& cmd);
  void OnCmdSkill(common::RecordCmdStruct& cmd);

  // Pointer handlers of the placeholders, by slot number.
  void OnArmyClick(int k);
  void OnArmyBeginDrag(int k);
  void OnArmyDrag(int k, const engine::PointerEventData& pointer);
  void OnArmyEndDrag(int k);
  void OnShopClick(int k);
  void OnShopBeginDrag(int k);
  void OnShopDrag(int k, const engine::PointerEventData& pointer);
  void OnShopEndDrag();
  void OnFoodClick(int k);
  void OnFoodBeginDrag(int k);
  void OnFoodDrag(int k, const engine::PointerEventData& pointer);
  void OnFoodEndDrag();
  void OnBackgroundClick();

  // Buttons.
  void OnBtLevelClick();
  void OnBtMenuClick();
  void OnBtTurnClick();
  void OnClickBtnRoll();
  void OnClickBtnSell();
  void OnclickBtnFreeze();

  // Actions; each returns whether a request was sent.
  bool Shop2Army(int shopIndex, int armyIndex);
  bool Food2Army(int foodIndex, int armyIndex);
  bool Army2Army(int from, int to);
  void SendFormation();
  std::map<std::string, std::uint32_t> GetArmySlot() const;
  void RefreshTip(const std::string& configname, const _Pet& pet);

  // Highlights.
  void SetArmySelect();
  void SetShopSelect();
  void SetFoodSelect();
  void SetArmyHover();
  void SetShopHover();
  void SetFoodHover();
  void RefreshFreezeBtnState(const GameBattleSlot& slot);
  // Slot k of the row exists and holds an item.
  bool SlotValuable(common::SlotType row, int k) const;
  GameBattleSlot* SlotOf(common::SlotType row, int k) const;

  // The health-loss figure of a round.
  static int HealthLoss(std::uint32_t round);

 private:
  void BindRow(common::SlotType row, int k, engine::GameObject* placeholder);
  void ShowRow(common::SlotType row, const std::map<std::uint32_t, _Pet>& records, int slots);
  void BeginDrag(common::SlotType row, int k, int& selection);
  void ShowTierNotice(std::uint32_t round);
  void ReturnShopRow();
  void ClearSelections();
  void SelectRefreshes();
  void RunCommand(const RecordCmd& command);
  GameBattleSlot* Entity(const std::string& guid) const;
  bool Built() const { return isInit && slotArmy[1] != nullptr; }

  // Objects of the widgets whose components the page keeps.
  struct Found {
    engine::GameObject *txt_gold, *txt_cut, *txt_hp, *txt_star, *txt_turn, *txt_desc, *txt_name, *img_quality,
        *img_level;
  } found_{};
  int battleTimer_ = 0;
};

}  // namespace recruit
