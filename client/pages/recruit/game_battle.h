#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/net/network_bridge.h"
#include "client/pages/common/record_cmd_struct.h"
#include "client/pages/common/slot_type.h"
#include "client/pages/recruit/slot_row.h"
#include "client/ui/ui_base.h"
#include "engine/math/vector3.h"

namespace google::protobuf {
class Message;
}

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
// session data and sends the player's intentions. Its handlers that draw are view handlers
// (ui::UIBase::AddViewHandler): they run only once the view and the slot views are built.
class GameBattle : public ui::UIBase {
 public:
  static constexpr const char* kPetConfig = "petattr";
  static constexpr const char* kGoodsConfig = "propattr";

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

  // The three rows; at most one of them has a selection. Only army slots take drops.
  SlotRow army{{common::SlotType::Army, static_cast<int>(wire::kArmySlots), "_block_army", kPetConfig, "dianji_pet",
                DropMeaning::MoveInArmy}};
  SlotRow shop{{common::SlotType::Shop, static_cast<int>(wire::kShopSlots), "_block_shop", kPetConfig, nullptr,
                DropMeaning::Buy}};
  SlotRow food{{common::SlotType::Food, static_cast<int>(wire::kGoodsSlots), "_block_food", kGoodsConfig, nullptr,
                DropMeaning::UseGoods}};
  // Guid to the view that shows it; entries are added or replaced, never removed.
  std::map<std::string, GameBattleSlot*> entityList;
  std::map<std::string, std::function<void(common::RecordCmdStruct&)>> cmdActions;

  SlotRow& RowOf(common::SlotType type);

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
  void OnFreeze(int code, const net::MessagePtr& message);
  void OnChessCmd(int code, const net::MessagePtr& message);
  void OnErrorCode(int code, const net::MessagePtr& message);

  // Live commands.
  void OnCmdFaint(common::RecordCmdStruct& cmd);
  void OnCmdReborn(common::RecordCmdStruct& cmd);
  void OnCmdSummon(common::RecordCmdStruct& cmd);
  void OnCmdGoods(common::RecordCmdStruct& cmd);
  void OnCmdSkill(common::RecordCmdStruct& cmd);

  // Pointer handlers of the placeholders: slot k of a row.
  void OnSlotClick(SlotRow& row, int k);
  void OnSlotBeginDrag(SlotRow& row, int k);
  void OnSlotDrag(SlotRow& row, int k, const engine::PointerEventData& pointer);
  void OnSlotEndDrag(SlotRow& row, int k);
  void OnSlotHover(SlotRow& row, std::optional<int> k);
  void OnBackgroundClick();

  // Buttons.
  void OnBtLevelClick();
  void OnBtMenuClick();
  void OnBtTurnClick();
  void OnClickBtnRoll();
  void OnClickBtnSell();
  void OnclickBtnFreeze();

  // Actions; each returns whether a request was sent.
  bool Drop(SlotRow& from, int k, int armySlot);
  bool Shop2Army(int shopIndex, int armyIndex);
  bool Food2Army(int foodIndex, int armyIndex);
  bool Army2Army(int from, int to);
  void SendFormation();
  std::map<std::string, std::uint32_t> GetArmySlot() const;
  void RefreshTip(const std::string& configname, const _Pet& pet);

  // Highlights: select markers, sell and freeze buttons, tip panel; hover markers.
  void SelectRefreshes();
  void HoverRefreshes();
  void RefreshFreezeBtnState(const GameBattleSlot& slot);
  // Requests sent whose answer has not come yet.
  std::size_t outstanding() const { return pending_.size(); }

 private:
  void BindRow(SlotRow& row, int k, engine::GameObject* placeholder);
  void ShowTierNotice(std::uint32_t round);
  void ClearSelections();
  // The row that holds the selection, if any.
  SlotRow* Selected();
  // Sends a request that the server answers under its id; the wait mask stays until every
  // outstanding answer has come.
  void Request(std::uint32_t id, const google::protobuf::Message* body);
  void CloseWaitIfAnswered();
  // An answer to one of the page's requests.
  void OnAnswer(std::uint32_t id, int code, const net::MessagePtr& message);
  void MoveBoughtPet(const Shopping& bought);
  void RunCommand(const RecordCmd& command);
  GameBattleSlot* Entity(const std::string& guid) const;

  // Objects of the widgets whose components the page keeps.
  struct Found {
    engine::GameObject *txt_gold, *txt_cut, *txt_hp, *txt_star, *txt_turn, *txt_desc, *txt_name, *img_quality,
        *img_level;
  } found_{};
  int battleTimer_ = 0;
  std::multiset<std::uint32_t> pending_;
};

}  // namespace recruit
