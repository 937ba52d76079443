#include "client/pages/recruit/game_battle.h"

#include <fmt/format.h>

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
T* Widget(engine::GameObject* root, const std::string& path) {
  auto* go = root->Find(path);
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

const std::vector<std::string>& GameBattle::ViewPaths() {
  static const std::vector<std::string> paths = {
      "item_gold/_txt_gold", "item_hp/_item_cut", "item_hp/_item_cut/_txt_cut", "item_hp/_txt_hp",
      "item_star/_txt_star", "item_turn/_txt_turn", "_block_tip/_txt_desc", "_block_tip/_txt_name",
      "_block_tip/_img_quality", "_bt_level/_img_level", "_bt_level", "_bt_roll", "_bt_sell", "_bt_freeze",
      "_bt_turn", "_bt_menu", "_block_army", "_block_shop", "_block_food", "_block_tip", "_block_look",
      "txt_matchCountDown",
  };
  return paths;
}

void GameBattle::InitEvent() {
  const std::pair<std::uint32_t, void (GameBattle::*)(int, const net::MessagePtr&)> handlers[] = {
      {P::S2C_PLAYER_INFO, &GameBattle::OnPlayerInfo},
      {P::S2C_PLAYER_PETS, &GameBattle::OnPlayerPets},
      {P::S2C_PLAYER_PET, &GameBattle::OnPlayerPet},
      {P::S2C_SHOP_UPDATE, &GameBattle::OnShopUpdate},
      {P::S2C_PET_EXP, &GameBattle::OnPetExp},
      {P::S2C_PET_LEVELUP, &GameBattle::OnPetExp},
      {P::S2C_CHESS_STARTTURN, &GameBattle::OnStartTurn},
      {P::S2C_CHESS_STARTOFBATTLE, &GameBattle::OnStartOfBattle},
      {P::S2C_CHESS_ENDOFBATTLE, &GameBattle::OnEndOfBattle},
      {P::S2C_CHESS_FREEZE, &GameBattle::OnFreeze},
      {P::S2C_CHESS_CMD, &GameBattle::OnChessCmd},
      {P::C2S_CHESS_BUY, &GameBattle::OnBuyAnswer},
      {P::C2S_CHESS_SELL, &GameBattle::OnSellAnswer},
      {P::C2S_CHESS_ROLL, &GameBattle::OnRollAnswer},
      {P::C2S_CHESS_FREEZE, &GameBattle::OnFreezeAnswer},
      {P::C2S_CHESS_ENDTURN, &GameBattle::OnEndTurnAnswer},
      {P::C2S_CHESS_USEGOODS, &GameBattle::OnUseGoodsAnswer},
      {P::C2S_PET_LEVELUP, &GameBattle::OnLevelUpAnswer},
      {P::S2C_ERROR_CODE, &GameBattle::OnErrorCode},
  };
  for (const auto& [id, handler] : handlers) net::NetworkBridge::Register(id, net::MsgHandler(this, handler));
}

void GameBattle::Init() {
  auto* root = gameObject;
  txt_gold = Widget<engine::Text>(root, "item_gold/_txt_gold");
  item_cut = root->Find("item_hp/_item_cut");
  txt_cut = Widget<engine::Text>(root, "item_hp/_item_cut/_txt_cut");
  txt_hp = Widget<engine::Text>(root, "item_hp/_txt_hp");
  txt_star = Widget<engine::Text>(root, "item_star/_txt_star");
  txt_turn = Widget<engine::Text>(root, "item_turn/_txt_turn");
  txt_desc = Widget<engine::Text>(root, "_block_tip/_txt_desc");
  txt_name = Widget<engine::Text>(root, "_block_tip/_txt_name");
  img_quality = Widget<engine::Image>(root, "_block_tip/_img_quality");
  img_level = Widget<engine::Image>(root, "_bt_level/_img_level");
  img_freeze = Widget<engine::Image>(root, "_bt_freeze");
  bt_level = root->Find("_bt_level");
  bt_roll = root->Find("_bt_roll");
  bt_sell = root->Find("_bt_sell");
  bt_freeze = root->Find("_bt_freeze");
  bt_turn = root->Find("_bt_turn");
  bt_menu = root->Find("_bt_menu");
  block_army = root->Find("_block_army");
  block_shop = root->Find("_block_shop");
  block_food = root->Find("_block_food");
  block_tip = root->Find("_block_tip");
  block_look = root->Find("_block_look");
  txt_matchCountDown = root->Find("txt_matchCountDown");
  cdt = txt_matchCountDown ? txt_matchCountDown->GetComponent<ui::CountDownTime>() : nullptr;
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
    if (i <= kGoodsSlots) BindRow(SlotType::Food, i, block_food ? block_food->Find(fmt::format("item{0}", i)) : nullptr);
  }
}

void GameBattle::BindRow(SlotType row, int k, engine::GameObject* placeholder) {
  using ui::ZoTrigger;
  const auto index = static_cast<std::size_t>(k);
  auto slot = std::make_unique<GameBattleSlot>();
  if (!placeholder) engine::Log::Error("GameBattle : no placeholder item{0} in its row", k);
  const engine::Vector3 home = placeholder ? placeholder->transform().position() : engine::Vector3{};
  switch (row) {
    case SlotType::Army:
      armyPos[index] = home;
      if (placeholder) {
        ZoTrigger::Click(placeholder, [this, k](auto&) {
          OnArmyClick(k);
          ui::PlaySoundEffect("dianji_pet");
        });
        ZoTrigger::BeginDrag(placeholder, [this, k](auto&) { OnArmyBeginDrag(k); });
        ZoTrigger::Drag(placeholder, [this, k](auto& e) { OnArmyDrag(k, e); });
        ZoTrigger::EndDrag(placeholder, [this, k](auto&) { OnArmyEndDrag(k); });
        ZoTrigger::PointerEnter(placeholder, [this, k](auto&) {
          curHoverArmy = k;
          SetArmyHover();
        });
        ZoTrigger::PointerExit(placeholder, [this](auto&) {
          curHoverArmy = -1;
          SetArmyHover();
        });
      }
      slot->Init(k, this);
      slot->InitType(SlotType::Army, false);
      slotArmy[index] = std::move(slot);
      break;
    case SlotType::Shop:
      shopPos[index] = home;
      if (placeholder) {
        ZoTrigger::Click(placeholder, [this, k](auto&) { OnShopClick(k); });
        ZoTrigger::BeginDrag(placeholder, [this, k](auto&) { OnShopBeginDrag(k); });
        ZoTrigger::Drag(placeholder, [this, k](auto& e) { OnShopDrag(k, e); });
        ZoTrigger::EndDrag(placeholder, [this](auto&) { OnShopEndDrag(); });
        ZoTrigger::PointerEnter(placeholder, [this, k](auto&) {
          curHoverShop = k;
          SetShopHover();
        });
        ZoTrigger::PointerExit(placeholder, [this](auto&) {
          curHoverShop = -1;
          SetShopHover();
        });
      }
      slot->Init(k, this);
      slot->InitType(SlotType::Shop, false);
      slotShop[index] = std::move(slot);
      break;
    case SlotType::Food:
      foodPos[index] = home;
      if (placeholder) {
        ZoTrigger::Click(placeholder, [this, k](auto&) { OnFoodClick(k); });
        ZoTrigger::BeginDrag(placeholder, [this, k](auto&) { OnFoodBeginDrag(k); });
        ZoTrigger::Drag(placeholder, [this, k](auto& e) { OnFoodDrag(k, e); });
        ZoTrigger::EndDrag(placeholder, [this](auto&) { OnFoodEndDrag(); });
        ZoTrigger::PointerEnter(placeholder, [this, k](auto&) {
          curHoverFood = k;
          SetFoodHover();
        });
        ZoTrigger::PointerExit(placeholder, [this](auto&) {
          curHoverFood = -1;
          SetFoodHover();
        });
      }
      slot->Init(k, this);
      slot->InitType(SlotType::Food, false);
      slotFood[index] = std::move(slot);
      break;
    case SlotType::None: break;
  }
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

void GameBattle::RefreshArmy() {
  curSelectArmy = -1;
  if (!Built()) return;
  const auto& army = Data().armyPet;
  for (int k = 1; k <= kRowSlots; ++k) {
    auto& slot = *slotArmy[static_cast<std::size_t>(k)];
    auto it = army.find(static_cast<std::uint32_t>(k));
    if (it != army.end()) {
      slot.Refresh(&it->second);
      entityList[it->second.guid()] = &slot;
    } else {
      slot.Refresh(nullptr);
    }
  }
}

void GameBattle::RefreshShop() {
  curSelectShop = -1;
  if (!Built()) return;
  const auto shop = Data().shop;
  for (int k = 1; k <= kRowSlots; ++k) {
    auto& slot = *slotShop[static_cast<std::size_t>(k)];
    auto it = shop.find(static_cast<std::uint32_t>(k));
    if (it != shop.end()) {
      engine::Log::Info("Shop : {}", it->second.name());
      slot.Refresh(&it->second);
      entityList[it->second.guid()] = &slot;
    } else {
      slot.Refresh(nullptr);
    }
  }
}

void GameBattle::RefreshFood() {
  curSelectFood = -1;
  if (!Built()) return;
  const auto food = Data().food;
  for (int k = 1; k <= kGoodsSlots; ++k) {
    auto& slot = *slotFood[static_cast<std::size_t>(k)];
    auto it = food.find(static_cast<std::uint32_t>(k));
    if (it != food.end()) {
      slot.Refresh(&it->second);
      entityList[it->second.guid()] = &slot;
    } else {
      slot.Refresh(nullptr);
    }
  }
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
    case P::C2S_CHESS_BUY: ReturnShopRow(); break;
    case P::C2S_CHESS_USEGOODS: RefreshFood(); break;
    case P::C2S_PET_LEVELUP: RefreshArmy(); break;
    default: break;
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
