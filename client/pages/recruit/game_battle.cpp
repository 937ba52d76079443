#include "client/pages/recruit/game_battle.h"

#include <fmt/format.h>

#include <functional>

#include "client/audio/audio_manager.h"
#include "client/content/ko_loader.h"
#include "client/foundation/timer.h"
#include "client/net/protocol.h"
#include "client/pages/common/battle_effect.h"
#include "client/pages/recruit/game_battle_slot.h"
#include "client/session/data_manager.h"
#include "client/ui/count_down_time.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_services.h"
#include "client/ui/ui_widgets.h"
#include "client/ui/zo_trigger.h"
#include "engine/core/log.h"
#include "engine/input/pointer_event_data.h"
#include "engine/resources/audio_clip.h"
#include "engine/resources/texture.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"

namespace recruit {

using common::SlotType;
using P = net::Protocol;

namespace {

template <typename T>
const T* As(const net::MessagePtr& message) {
  return dynamic_cast<const T*>(message.get());
}

template <typename T>
T* Get(engine::GameObject* go) {
  return go ? go->GetComponent<T>() : nullptr;
}

void SetText(engine::Text* text, const std::string& value) {
  if (text) text->SetText(value);
}

void Show(engine::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}

session::PlayerData& Data() { return *session::DataManager::Instance()->playerData; }

ui::UIManager& Pages() { return *ui::UIManager::Instance(); }

// Slot numbers from the server are used as indices only inside their row.
bool InRow(std::int64_t slot, int last, const char* what) {
  if (slot >= 1 && slot <= last) return true;
  engine::Log::Warning("GameBattle : {} {} is not a slot number, skipped", what, slot);
  return false;
}

}  // namespace

GameBattle::GameBattle() {
  uiPath = "UI/game_battle";
  uiMode = ui::UIMode::HideOther;
  uiType = ui::UIType::Normal;
  lv = {{3, 2}, {5, 3}, {7, 4}, {9, 5}, {11, 6}};
}

GameBattle::~GameBattle() {
  if (battleTimer_ != 0) foundation::Timer::Delete(battleTimer_);
}

std::vector<ui::WidgetBinding> GameBattle::Widgets() {
  return {
      {"item_gold/_txt_gold", &found_.txt_gold},
      {"item_hp/_item_cut", &item_cut},
      {"item_hp/_item_cut/_txt_cut", &found_.txt_cut},
      {"item_hp/_txt_hp", &found_.txt_hp},
      {"item_star/_txt_star", &found_.txt_star},
      {"item_turn/_txt_turn", &found_.txt_turn},
      {"_block_tip/_txt_desc", &found_.txt_desc},
      {"_block_tip/_txt_name", &found_.txt_name},
      {"_block_tip/_img_quality", &found_.img_quality},
      {"_bt_level/_img_level", &found_.img_level},
      {"_bt_level", &bt_level},
      {"_bt_roll", &bt_roll},
      {"_bt_sell", &bt_sell},
      {"_bt_freeze", &bt_freeze},
      {"_bt_turn", &bt_turn},
      {"_bt_menu", &bt_menu},
      {"_block_army", &block_army},
      {"_block_shop", &block_shop},
      {"_block_food", &block_food},
      {"_block_tip", &block_tip},
      {"_block_look", &block_look},
      {"txt_matchCountDown", &txt_matchCountDown},
  };
}

void GameBattle::InitEvent() {
  AddMsgHandler(P::S2C_PLAYER_INFO, &GameBattle::OnPlayerInfo);
  AddMsgHandler(P::S2C_PLAYER_PETS, &GameBattle::OnPlayerPets);
  AddMsgHandler(P::S2C_PLAYER_PET, &GameBattle::OnPlayerPet);
  AddMsgHandler(P::S2C_SHOP_UPDATE, &GameBattle::OnShopUpdate);
  AddMsgHandler(P::S2C_PET_EXP, &GameBattle::OnPetExp);
  AddMsgHandler(P::S2C_PET_LEVELUP, &GameBattle::OnPetExp);
  AddMsgHandler(P::S2C_CHESS_STARTTURN, &GameBattle::OnStartTurn);
  AddMsgHandler(P::S2C_CHESS_STARTOFBATTLE, &GameBattle::OnStartOfBattle);
  AddMsgHandler(P::S2C_CHESS_ENDOFBATTLE, &GameBattle::OnEndOfBattle);
  AddMsgHandler(P::S2C_CHESS_FREEZE, &GameBattle::OnFreeze);
  AddMsgHandler(P::S2C_CHESS_CMD, &GameBattle::OnChessCmd);
  AddMsgHandler(P::C2S_CHESS_BUY, &GameBattle::OnBuyAnswer);
  AddMsgHandler(P::C2S_CHESS_SELL, &GameBattle::OnSellAnswer);
  AddMsgHandler(P::C2S_CHESS_ROLL, &GameBattle::OnRollAnswer);
  AddMsgHandler(P::C2S_CHESS_FREEZE, &GameBattle::OnFreezeAnswer);
  AddMsgHandler(P::C2S_CHESS_ENDTURN, &GameBattle::OnEndTurnAnswer);
  AddMsgHandler(P::C2S_CHESS_USEGOODS, &GameBattle::OnUseGoodsAnswer);
  AddMsgHandler(P::C2S_PET_LEVELUP, &GameBattle::OnLevelUpAnswer);
  AddMsgHandler(P::S2C_ERROR_CODE, &GameBattle::OnErrorCode);
}

void GameBattle::Init() {
  txt_gold = Get<engine::Text>(found_.txt_gold);
  txt_cut = Get<engine::Text>(found_.txt_cut);
  txt_hp = Get<engine::Text>(found_.txt_hp);
  txt_star = Get<engine::Text>(found_.txt_star);
  txt_turn = Get<engine::Text>(found_.txt_turn);
  txt_desc = Get<engine::Text>(found_.txt_desc);
  txt_name = Get<engine::Text>(found_.txt_name);
  img_quality = Get<engine::Image>(found_.img_quality);
  img_level = Get<engine::Image>(found_.img_level);
  img_freeze = Get<engine::Image>(bt_freeze);
  cdt = Get<ui::CountDownTime>(txt_matchCountDown);
  InitUIEvent();
}

void GameBattle::InitUIEvent() {
  cmdActions = {
      {"cmd_faint", [this](common::RecordCmdStruct& c) { OnCmdFaint(c); }},
      {"cmd_reborn", [this](common::RecordCmdStruct& c) { OnCmdReborn(c); }},
      {"cmd_summon", [this](common::RecordCmdStruct& c) { OnCmdSummon(c); }},
      {"cmd_goods", [this](common::RecordCmdStruct& c) { OnCmdGoods(c); }},
      {"cmd_skill", [this](common::RecordCmdStruct& c) { OnCmdSkill(c); }},
  };
  ui::AddClickListener(bt_level, [this] { OnBtLevelClick(); });
  ui::AddClickListener(bt_roll, [this] { OnClickBtnRoll(); });
  ui::AddClickListener(bt_sell, [this] { OnClickBtnSell(); });
  ui::AddClickListener(bt_freeze, [this] { OnclickBtnFreeze(); });
  ui::AddClickListener(bt_turn, [this] { OnBtTurnClick(); });
  ui::AddClickListener(bt_menu, [this] { OnBtMenuClick(); });
  ui::ZoTrigger::Click(gameObject, [this](engine::PointerEventData&) { OnBackgroundClick(); });

  // The rows are laid out by their groups: the home positions are read after layout.
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(gameObject);
  entityList.clear();
  for (int i = 1; i <= kRowSlots; ++i) {
    BindRow(SlotType::Army, i, block_army ? block_army->Find(fmt::format("item{0}", i)) : nullptr);
    BindRow(SlotType::Shop, i, block_shop ? block_shop->Find(fmt::format("item{0}", i)) : nullptr);
    if (i <= kGoodsSlots)
      BindRow(SlotType::Food, i, block_food ? block_food->Find(fmt::format("item{0}", i)) : nullptr);
  }
}

void GameBattle::BindRow(SlotType row, int k, engine::GameObject* placeholder) {
  using ui::ZoTrigger;
  using Pointer = engine::PointerEventData;
  struct Row {
    std::function<void()> click, beginDrag, endDrag;
    std::function<void(const Pointer&)> drag;
    int* hover;
    void (GameBattle::*refreshHover)();
    engine::Vector3* home;
    std::unique_ptr<GameBattleSlot>* slot;
  };
  const auto i = static_cast<std::size_t>(k);
  Row r;
  switch (row) {
    case SlotType::Army:
      r = {[this, k] {
             OnArmyClick(k);
             ui::PlaySoundEffect("dianji_pet");
           },
           [this, k] { OnArmyBeginDrag(k); },
           [this, k] { OnArmyEndDrag(k); },
           [this, k](const Pointer& e) { OnArmyDrag(k, e); },
           &curHoverArmy,
           &GameBattle::SetArmyHover,
           &armyPos[i],
           &slotArmy[i]};
      break;
    case SlotType::Shop:
      r = {[this, k] { OnShopClick(k); },
           [this, k] { OnShopBeginDrag(k); },
           [this] { OnShopEndDrag(); },
           [this, k](const Pointer& e) { OnShopDrag(k, e); },
           &curHoverShop,
           &GameBattle::SetShopHover,
           &shopPos[i],
           &slotShop[i]};
      break;
    case SlotType::Food:
      r = {[this, k] { OnFoodClick(k); },
           [this, k] { OnFoodBeginDrag(k); },
           [this] { OnFoodEndDrag(); },
           [this, k](const Pointer& e) { OnFoodDrag(k, e); },
           &curHoverFood,
           &GameBattle::SetFoodHover,
           &foodPos[i],
           &slotFood[i]};
      break;
    case SlotType::None:
      return;
  }
  // The position is stored first: the view takes its home from it.
  *r.home = placeholder ? placeholder->transform().position() : engine::Vector3{};
  if (placeholder) {
    ZoTrigger::Click(placeholder, [click = r.click](Pointer&) { click(); });
    ZoTrigger::BeginDrag(placeholder, [begin = r.beginDrag](Pointer&) { begin(); });
    ZoTrigger::Drag(placeholder, [drag = r.drag](Pointer& e) { drag(e); });
    ZoTrigger::EndDrag(placeholder, [end = r.endDrag](Pointer&) { end(); });
    ZoTrigger::PointerEnter(placeholder, [this, k, hover = r.hover, refresh = r.refreshHover](Pointer&) {
      *hover = k;
      (this->*refresh)();
    });
    ZoTrigger::PointerExit(placeholder, [this, hover = r.hover, refresh = r.refreshHover](Pointer&) {
      *hover = -1;
      (this->*refresh)();
    });
  } else {
    engine::Log::Error("GameBattle : no placeholder item{0} in its row", k);
  }
  auto slot = std::make_unique<GameBattleSlot>();
  slot->Init(k, this);
  slot->InitType(row, false);
  *r.slot = std::move(slot);
}

void GameBattle::Refresh(const std::any&) {
  if (auto* background = gameObject->GetComponent<engine::RawImage>()) {
    const auto bg = Data().charSkins.curbg();
    if (auto texture = content::KoLoader::Instance()->Get<engine::Texture>("textures/single/" + std::to_string(bg))) {
      background->SetTexture(std::move(texture));
    }
  }
  // A drag cut short by the end of the last phase leaves no selection or hover behind.
  curSelectArmy = curSelectShop = curSelectFood = -1;
  curHoverArmy = curHoverShop = curHoverFood = -1;
  RefreshProp();
  RefreshArmy();
  RefreshShop();
  RefreshFood();
  SelectRefreshes();
  SetArmyHover();
  SetShopHover();
  SetFoodHover();
}

void GameBattle::OnShow() {
  audio::AudioManager::Instance()->PlayBGM("zhunbei_BGM");
  Show(block_look, false);
}

int GameBattle::HealthLoss(std::uint32_t round) { return round <= 2 ? 1 : round <= 4 ? 2 : 3; }

void GameBattle::RefreshProp() {
  if (!Built()) return;
  // The session keeps the player info as a plain value: "no info yet" is an empty guid.
  const auto& info = Data().playerInfo;
  if (info.guid().empty()) return;
  SetText(txt_gold, std::to_string(info.coin()));
  SetText(txt_hp, std::to_string(info.health()));
  SetText(txt_star, fmt::format("{0}/{1}", info.wins(), kMaxWins));
  SetText(txt_cut, std::to_string(HealthLoss(info.round())));
}

void GameBattle::ShowTierNotice(std::uint32_t round) {
  isShowLevel = true;
  auto it = lv.find(static_cast<int>(round));
  if (it == lv.end() || !bt_level) return;
  bt_level->SetActive(true);
  bt_level->SetAsLastSibling();
  if (img_level) {
    if (auto sprite = content::KoLoader::Instance()->GetSprite("1201" + std::to_string(it->second), "comm")) {
      img_level->SetSprite(std::move(sprite));
    }
  }
}

void GameBattle::ShowRow(SlotType row, const std::map<std::uint32_t, _Pet>& records, int slots) {
  for (int k = 1; k <= slots; ++k) {
    auto& slot = *SlotOf(row, k);
    // A pet that left the slot is no longer found through it; guids are new every game.
    std::erase_if(entityList, [&](const auto& entry) { return entry.second == &slot; });
    auto it = records.find(static_cast<std::uint32_t>(k));
    if (it == records.end()) {
      slot.Refresh(nullptr);
      continue;
    }
    if (row == SlotType::Shop) engine::Log::Info("Shop : {}", it->second.name());
    slot.Refresh(&it->second);
    entityList[it->second.guid()] = &slot;
  }
}

void GameBattle::RefreshArmy() {
  curSelectArmy = -1;
  if (Built()) ShowRow(SlotType::Army, Data().armyPet, kRowSlots);
}

// Shop and goods work on copies of the session maps.
void GameBattle::RefreshShop() {
  curSelectShop = -1;
  if (Built()) ShowRow(SlotType::Shop, std::map<std::uint32_t, _Pet>(Data().shop), kRowSlots);
}

void GameBattle::RefreshFood() {
  curSelectFood = -1;
  if (Built()) ShowRow(SlotType::Food, std::map<std::uint32_t, _Pet>(Data().food), kGoodsSlots);
}

void GameBattle::Freeeze() {
  if (!Built()) return;
  auto mark = [](GameBattleSlot& slot) {
    if (!slot.pet) return;
    slot.RefreshFreeze();
    // Loaded as the freeze sound of the marks; it is not played.
    content::KoLoader::Instance()->Get<engine::AudioClip>("Audio/freeze");
  };
  for (int k = 1; k <= kRowSlots; ++k) mark(*slotShop[static_cast<std::size_t>(k)]);
  for (int k = 1; k <= kGoodsSlots; ++k) mark(*slotFood[static_cast<std::size_t>(k)]);
  if (SlotValuable(SlotType::Shop, curSelectShop)) RefreshFreezeBtnState(*SlotOf(SlotType::Shop, curSelectShop));
  if (SlotValuable(SlotType::Food, curSelectFood)) RefreshFreezeBtnState(*SlotOf(SlotType::Food, curSelectFood));
}

void GameBattle::OnPlayerInfo(int, const net::MessagePtr&) {
  Pages().CloseWaitPage();
  RefreshProp();
}

void GameBattle::OnPlayerPets(int, const net::MessagePtr&) {
  Pages().CloseWaitPage();
  RefreshArmy();
}

void GameBattle::OnPlayerPet(int code, const net::MessagePtr& message) {
  Pages().CloseWaitPage();
  RefreshArmy();
  const auto* update = As<PlayerPet>(message);
  if (code != 0 || !update || !Built()) return;
  if (!InRow(update->pet().slot(), kRowSlots, "pet.slot")) return;
  slotArmy[update->pet().slot()]->OnEffectBuy();
}

void GameBattle::OnShopUpdate(int, const net::MessagePtr&) {
  Pages().CloseWaitPage();
  RefreshShop();
  RefreshFood();
  Freeeze();
}

void GameBattle::OnPetExp(int code, const net::MessagePtr& message) {
  Pages().CloseWaitPage();
  RefreshArmy();
  const auto* pet = As<_Pet>(message);
  if (code != 0 || !pet || !Built()) return;
  if (!InRow(pet->slot(), kRowSlots, "slot")) return;
  slotArmy[pet->slot()]->OnEffectExp();
}

void GameBattle::OnStartTurn(int code, const net::MessagePtr& message) {
  // A re-open of a shown page runs no OnShow, so the end-turn blocker comes down here too.
  Show(block_look, false);
  const auto* turn = As<StartTurn>(message);
  if (code != 0 || !turn || !Built()) return;
  if (cdt) {
    auto* countdown = cdt;
    cdt->SetParm(static_cast<float>(turn->remain_time()), true, [countdown] { countdown->CancelTimer(); });
    cdt->SetEnabled(true);
    // Until the first tick a second later, the full time rather than what the last round left.
    if (cdt->txtTimer) cdt->txtTimer->SetText(ui::CountDownTime::Format(static_cast<float>(turn->remain_time())));
  }
  SetText(txt_turn, std::to_string(turn->round()));
  ShowTierNotice(turn->round());
}

void GameBattle::OnStartOfBattle(int, const net::MessagePtr&) { Pages().CloseWaitPage(); }

void GameBattle::OnEndOfBattle(int, const net::MessagePtr&) {
  engine::Log::Info("进入战斗界面");
  if (battleTimer_ != 0) foundation::Timer::Delete(battleTimer_);
  battleTimer_ = foundation::Timer::Add(0.5f, [this] {
    battleTimer_ = 0;
    auto& pages = Pages();
    pages.CloseWaitPage();
    pages.OpenPage(ui::UIPanleName::battle_main);
    pages.ClosePage(ui::UIPanleName::game_battle);
    return false;
  });
}

void GameBattle::CancelBattleSwitch() {
  if (battleTimer_ != 0) foundation::Timer::Delete(battleTimer_);
  battleTimer_ = 0;
}

void GameBattle::OnFreeze(int code, const net::MessagePtr&) {
  Pages().CloseWaitPage();
  if (code == 0) Freeeze();
}

void GameBattle::OnBuyAnswer(int code, const net::MessagePtr&) {
  Pages().CloseWaitPage();
  if (code != 0) ReturnShopRow();
}

void GameBattle::ReturnShopRow() {
  curSelectShop = -1;
  if (!Built()) return;
  for (int k = 1; k <= kRowSlots; ++k) slotShop[static_cast<std::size_t>(k)]->ResetPos();
}

void GameBattle::OnSellAnswer(int, const net::MessagePtr&) {
  Pages().CloseWaitPage();
  RefreshArmy();
}

void GameBattle::OnRollAnswer(int code, const net::MessagePtr&) {
  Pages().CloseWaitPage();
  if (code == 0) RefreshShop();
}

void GameBattle::OnFreezeAnswer(int, const net::MessagePtr&) { Pages().CloseWaitPage(); }

void GameBattle::OnEndTurnAnswer(int code, const net::MessagePtr&) {
  Pages().CloseWaitPage();
  if (code != 0) Show(block_look, false);
}

void GameBattle::OnUseGoodsAnswer(int code, const net::MessagePtr&) {
  Pages().CloseWaitPage();
  if (code != 0) RefreshFood();
}

void GameBattle::OnLevelUpAnswer(int code, const net::MessagePtr&) {
  Pages().CloseWaitPage();
  if (code != 0) RefreshArmy();
}

void GameBattle::OnErrorCode(int, const net::MessagePtr& message) {
  const auto* error = As<ErrCode>(message);
  if (!error || error->code() == 0) return;
  // A refusal reported this way must not leave the dragged offer hidden.
  switch (error->netid()) {
    case P::C2S_CHESS_BUY:
      ReturnShopRow();
      break;
    case P::C2S_CHESS_USEGOODS:
      RefreshFood();
      break;
    case P::C2S_PET_LEVELUP:
      RefreshArmy();
      break;
    default:
      break;
  }
}

GameBattleSlot* GameBattle::Entity(const std::string& guid) const {
  auto it = entityList.find(guid);
  return it == entityList.end() ? nullptr : it->second;
}

void GameBattle::OnChessCmd(int, const net::MessagePtr& message) {
  Pages().CloseWaitPage();
  if (const auto* command = As<RecordCmd>(message)) RunCommand(*command);
}

void GameBattle::RunCommand(const RecordCmd& command) {
  auto action = cmdActions.find("cmd_" + command.cmd());
  if (action == cmdActions.end()) return;
  const std::string text = common::CmdArgs::EmptyObjectsAsLists(command.args());
  engine::Log::Info("GameBattle : {}", text);
  std::string error;
  auto args = common::CmdArgs::Parse(text, &error);
  if (!args) {
    engine::Log::Warning("GameBattle : dropped {} ({})", command.cmd(), error);
    return;
  }
  common::RecordCmdStruct record;
  record.data = command;
  record.state = common::CmdState::Wait;
  record.cmd = command.cmd();
  record.args = std::move(*args);
  action->second(record);
}

void GameBattle::OnCmdFaint(common::RecordCmdStruct& cmd) {
  if (auto* slot = Entity(cmd.args.to)) slot->Faint();
}

void GameBattle::OnCmdReborn(common::RecordCmdStruct& cmd) {
  cmd.state = common::CmdState::Doing;
  if (!cmd.args.pet) return;
  if (auto* slot = Entity(cmd.args.pet->guid())) {
    slot->Refresh(&*cmd.args.pet);
    slot->Reborn();
  }
}

void GameBattle::OnCmdSummon(common::RecordCmdStruct& cmd) {
  if (!cmd.args.pet || !Built() || !InRow(cmd.args.pet->slot(), kRowSlots, "pet.slot")) return;
  slotArmy[cmd.args.pet->slot()]->Summon(nullptr, &cmd.args, nullptr);
}

void GameBattle::OnCmdGoods(common::RecordCmdStruct& cmd) {
  for (const auto& target : cmd.args.targets) {
    if (target == kWholeShop) {
      if (!Built()) continue;
      for (int k = 1; k <= kRowSlots; ++k) {
        auto& slot = *slotShop[static_cast<std::size_t>(k)];
        if (slot.pet) slot.OnEffectExp();
      }
    } else if (auto* slot = Entity(target)) {
      slot->OnEffectExp();
    }
  }
}

void GameBattle::OnCmdSkill(common::RecordCmdStruct& cmd) {
  const auto handlers = common::BattleEffect::Instance().Get(cmd.args.effs);
  if (handlers.empty()) return;
  auto* source = Entity(cmd.args.from);
  if (!source) {
    engine::Log::Warning("没有包含这个key{}", cmd.args.from);
    return;
  }
  for (std::size_t e = 0; e < handlers.size(); ++e) {
    for (const auto& guid : cmd.args.targets) {
      auto* target = Entity(guid);
      if (!target) {
        engine::Log::Info("没有包含这个key{}", guid);
        continue;
      }
      handlers[e](target, &cmd.args.effs[e], source);
    }
  }
}

}  // namespace recruit
