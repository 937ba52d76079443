/*
 * Runs the page between battles, where the player buys, sells, freezes and arranges pets in three
 * rows of slots: army, shop and food. Init resolves the widgets and binds a view to every slot;
 * after that the server messages drive the page, and most handlers redraw from the session data
 * rather than from the message. Request notes each id it sends in pending_, OnAnswer strikes it
 * out, and the wait page stays up while ids remain. The end-of-battle message starts a short timer
 * that swaps this page for the battle page.
 */
#include "client/pages/recruit/game_battle.h"

#include <fmt/format.h>

#include "client/audio/audio_manager.h"
#include "client/content/ko_loader.h"
#include "client/foundation/timer.h"
#include "client/net/protocol.h"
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
#include "wire/game_rules.h"

namespace recruit {

using common::SlotType;
using P = net::Protocol;

namespace {

template <typename T>
const T* As(const net::MessagePtr& message) {
  // Gives null for an empty message as well as for one of another type, so callers test the result
  // before reading it.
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

// Dereferenced without a test: the session's player data must exist before the page is refreshed
// or handles a message.
session::PlayerData& Data() { return *session::DataManager::Instance()->playerData; }

ui::UIManager& Pages() { return *ui::UIManager::Instance(); }

// Slot numbers from the server are used as indices only inside their row.
bool InRow(std::int64_t slot, const SlotRow& row, const char* what) {
  // Slots count from 1, so 0 is refused along with anything above the row's size. The parameter is
  // 64 bits wide so that a large unsigned number is compared as it is; callers narrow it to int
  // after this check.
  if (slot >= 1 && slot <= row.traits.slots) return true;
  engine::Log::Warning("GameBattle : {} {} is not a slot number, skipped", what, slot);
  return false;
}

}  // namespace

GameBattle::GameBattle() {
  uiPath = "UI/game_battle";
  uiMode = ui::UIMode::HideOther;
  uiType = ui::UIType::Normal;
}

GameBattle::~GameBattle() {
  // The timer's callback holds this page, so a waiting one must go before the page does. Zero
  // means that no timer is waiting.
  if (battleTimer_ != 0) foundation::Timer::Delete(battleTimer_);
}

SlotRow& GameBattle::RowOf(SlotType type) {
  // Any type other than Shop or Food falls through to the army row.
  return type == SlotType::Shop ? shop : type == SlotType::Food ? food : army;
}

std::vector<ui::WidgetBinding> GameBattle::Widgets() {
  // Text and image widgets are bound as plain game objects into found_; Init then takes their
  // components. The block paths come from the row traits, the same names InitUIEvent searches for
  // the placeholders.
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
      {army.traits.block, &block_army},
      {shop.traits.block, &block_shop},
      {food.traits.block, &block_food},
      {"_block_tip", &block_tip},
      {"_block_look", &block_look},
      {"txt_matchCountDown", &txt_matchCountDown},
  };
}

void GameBattle::InitEvent() {
  AddViewHandler(P::S2C_PLAYER_INFO, &GameBattle::OnPlayerInfo);
  AddViewHandler(P::S2C_PLAYER_PETS, &GameBattle::OnPlayerPets);
  AddViewHandler(P::S2C_PLAYER_PET, &GameBattle::OnPlayerPet);
  AddViewHandler(P::S2C_SHOP_UPDATE, &GameBattle::OnShopUpdate);
  // Experience and level-up share one handler, which reads a _Pet from either message.
  AddViewHandler(P::S2C_PET_EXP, &GameBattle::OnPetExp);
  AddViewHandler(P::S2C_PET_LEVELUP, &GameBattle::OnPetExp);
  AddViewHandler(P::S2C_CHESS_STARTTURN, &GameBattle::OnStartTurn);
  AddViewHandler(P::S2C_CHESS_STARTOFBATTLE, &GameBattle::OnStartOfBattle);
  // The switch to the battle touches no widget: it must happen however the page stands.
  AddMsgHandler(P::S2C_CHESS_ENDOFBATTLE, &GameBattle::OnEndOfBattle);
  AddViewHandler(P::S2C_CHESS_FREEZE, &GameBattle::OnFreeze);
  AddViewHandler(P::S2C_CHESS_CMD, &GameBattle::OnChessCmd);
  // The answers to these requests meet in OnAnswer. The id is captured because the handler's
  // arguments do not tell which request was answered.
  for (auto id : {P::C2S_CHESS_FORMATION, P::C2S_CHESS_BUY, P::C2S_CHESS_SELL, P::C2S_CHESS_ROLL, P::C2S_CHESS_FREEZE,
                  P::C2S_CHESS_ENDTURN, P::C2S_CHESS_USEGOODS, P::C2S_PET_LEVELUP}) {
    AddViewHandler(id, [this, id](int code, const net::MessagePtr& message) { OnAnswer(id, code, message); });
  }
  AddViewHandler(P::S2C_ERROR_CODE, &GameBattle::OnErrorCode);
}

// Turns the bound objects into components. A missing widget leaves a null pointer, which the text
// helpers and the image and countdown code test before use. The freeze image sits on the freeze
// button itself. InitUIEvent comes last, as it needs the bound buttons.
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
  // The entries point at slot views by pet guid, and BindRow is about to set new views, so old
  // entries must not stay.
  entityList.clear();
  for (int i = 1; i <= SlotRow::kMaxSlots; ++i) {
    for (auto* row : {&army, &shop, &food}) {
      // Rows differ in length: one of three slots is bound for i = 1 to 3 and skipped from 4 on.
      if (i > row->traits.slots) continue;
      auto* block = gameObject->Find(row->traits.block);
      // A missing block is passed on as a missing placeholder; BindRow logs it and still creates
      // the view.
      BindRow(*row, i, block ? block->Find(fmt::format("item{0}", i)) : nullptr);
    }
  }
}

void GameBattle::BindRow(SlotRow& row, int k, engine::GameObject* placeholder) {
  using ui::ZoTrigger;
  using Pointer = engine::PointerEventData;
  // The position is stored first: the view takes its home from it.
  row.SetHome(k, placeholder ? placeholder->transform().position() : engine::Vector3{});
  if (placeholder) {
    // The row is captured by reference, which holds because the rows are members of this page, and
    // k by value, so each handler keeps its own slot number.
    ZoTrigger::Click(placeholder, [this, &row, k](Pointer&) { OnSlotClick(row, k); });
    ZoTrigger::BeginDrag(placeholder, [this, &row, k](Pointer&) { OnSlotBeginDrag(row, k); });
    ZoTrigger::Drag(placeholder, [this, &row, k](Pointer& e) { OnSlotDrag(row, k, e); });
    ZoTrigger::EndDrag(placeholder, [this, &row, k](Pointer&) { OnSlotEndDrag(row, k); });
    ZoTrigger::PointerEnter(placeholder, [this, &row, k](Pointer&) { OnSlotHover(row, k); });
    // Leaving a slot reports no slot at all, which ends the row's hover.
    ZoTrigger::PointerExit(placeholder, [this, &row](Pointer&) { OnSlotHover(row, std::nullopt); });
  } else {
    engine::Log::Error("GameBattle : no placeholder item{0} in its row", k);
  }
  // Made even without a placeholder, so that At gives a view for every slot number in the row;
  // Freeeze and the effect handlers dereference it untested.
  auto slot = std::make_unique<GameBattleSlot>();
  slot->Init(k, this);
  slot->InitType(row.traits.type, false);
  row.SetView(k, std::move(slot));
}

void GameBattle::Refresh(const std::any&) {
  if (auto* background = gameObject->GetComponent<engine::RawImage>()) {
    const auto bg = Data().charSkins.curbg();
    // The skin number names the texture: 7 loads "textures/single/7". If nothing loads, the
    // present background stays.
    if (auto texture = content::KoLoader::Instance()->Get<engine::Texture>("textures/single/" + std::to_string(bg))) {
      background->SetTexture(std::move(texture));
    }
  }
  // A drag cut short by the end of the last phase leaves no selection or hover behind, and
  // requests of the last phase are answered no more.
  ClearSelections();
  for (auto* row : {&army, &shop, &food}) row->hover.reset();
  pending_.clear();
  RefreshProp();
  RefreshArmy();
  RefreshShop();
  RefreshFood();
  HoverRefreshes();
}

void GameBattle::OnShow() {
  audio::AudioManager::Instance()->PlayBGM("zhunbei_BGM");
  Show(block_look, false);
}

void GameBattle::RefreshProp() {
  // The session keeps the player info as a plain value: "no info yet" is an empty guid.
  const auto& info = Data().playerInfo;
  // Leaves the texts as they are until the first info arrives, instead of showing zeros.
  if (info.guid().empty()) return;
  SetText(txt_gold, std::to_string(info.coin()));
  SetText(txt_hp, std::to_string(info.health()));
  SetText(txt_star, fmt::format("{0}/{1}", info.wins(), wire::kWinsToWin));
  // The cost of a defeat depends on the round, so it is worked out again with every player info.
  SetText(txt_cut, std::to_string(wire::DefeatCost(info.round())));
}

void GameBattle::ShowTierNotice(std::uint32_t round) {
  const auto tier = wire::TierOpenedBy(round);
  // A notice left up at the end of a game is not the next game's news.
  if (round <= 1) Show(bt_level, false);
  // Tier 0 means this round opens none. After round 1 a notice already up is left alone.
  if (tier == 0) return;
  bt_level->SetActive(true);
  bt_level->SetAsLastSibling();
  if (img_level) {
    // The sprite name is "1201" followed by the tier, so tier 3 asks for "12013" in "comm".
    // Without a sprite the old picture stays.
    if (auto sprite = content::KoLoader::Instance()->GetSprite("1201" + std::to_string(tier), "comm")) {
      img_level->SetSprite(std::move(sprite));
    }
  }
}

// Each row refresh ends its selection, so the markers and the buttons follow.
void GameBattle::RefreshArmy() {
  army.selected.reset();
  army.Show(Data().armyPet, entityList);
  SelectRefreshes();
}

// Shop and goods work on copies of the session maps.
void GameBattle::RefreshShop() {
  shop.selected.reset();
  shop.Show(std::map<std::uint32_t, _Pet>(Data().shop), entityList);
  SelectRefreshes();
}

void GameBattle::RefreshFood() {
  food.selected.reset();
  food.Show(std::map<std::uint32_t, _Pet>(Data().food), entityList);
  SelectRefreshes();
}

// Updates the freeze marks in place. The rows are not rebuilt, so a selection survives, and the
// freeze button is matched to the selected slot at the end.
void GameBattle::Freeeze() {
  for (auto* row : {&shop, &food}) {
    for (int k = 1; k <= row->traits.slots; ++k) {
      auto& slot = *row->At(k);
      if (!slot.pet) continue;
      slot.RefreshFreeze();
      // Loaded as the freeze sound of the marks; it is not played.
      content::KoLoader::Instance()->Get<engine::AudioClip>("Audio/freeze");
    }
    if (row->Holds(row->selected)) RefreshFreezeBtnState(*row->At(*row->selected));
  }
}

void GameBattle::Request(std::uint32_t id, const google::protobuf::Message* body) {
  // Noted before sending, so the id is already there when its answer is handled.
  pending_.insert(id);
  if (body) {
    net::NetworkBridge::Send(id, *body);
  } else {
    net::NetworkBridge::Send(id);
  }
}

void GameBattle::CloseWaitIfAnswered() {
  // With a roll and a freeze both under way, the roll's answer leaves the freeze in the set and
  // the wait page stays; the freeze's answer closes it.
  if (pending_.empty()) Pages().CloseWaitPage();
}

void GameBattle::OnPlayerInfo(int, const net::MessagePtr&) {
  CloseWaitIfAnswered();
  RefreshProp();
}

void GameBattle::OnPlayerPets(int, const net::MessagePtr&) {
  CloseWaitIfAnswered();
  RefreshArmy();
}

void GameBattle::OnPlayerPet(int code, const net::MessagePtr& message) {
  CloseWaitIfAnswered();
  // The row is redrawn before the effect, so the effect plays on a view that already has the new
  // pet. A failure code, another message type or a bad slot number still gets the redraw, but no
  // effect.
  RefreshArmy();
  const auto* update = As<PlayerPet>(message);
  if (code != 0 || !update || !InRow(update->pet().slot(), army, "pet.slot")) return;
  army.At(static_cast<int>(update->pet().slot()))->OnEffectBuy();
}

void GameBattle::OnShopUpdate(int, const net::MessagePtr&) {
  CloseWaitIfAnswered();
  RefreshShop();
  RefreshFood();
  // Comes after both rows are redrawn, because it skips slots without a pet.
  Freeeze();
}

void GameBattle::OnPetExp(int code, const net::MessagePtr& message) {
  CloseWaitIfAnswered();
  RefreshArmy();
  const auto* pet = As<_Pet>(message);
  if (code != 0 || !pet || !InRow(pet->slot(), army, "slot")) return;
  army.At(static_cast<int>(pet->slot()))->OnEffectExp();
}

void GameBattle::OnStartTurn(int code, const net::MessagePtr& message) {
  // A re-open of a shown page runs no OnShow, so the end-turn blocker comes down here too.
  Show(block_look, false);
  const auto* turn = As<StartTurn>(message);
  if (code != 0 || !turn) return;
  if (cdt) {
    auto* countdown = cdt;
    // The callback stops the countdown through a local pointer and so does not need the page.
    cdt->SetParm(static_cast<float>(turn->remain_time()), true, [countdown] { countdown->CancelTimer(); });
    cdt->SetEnabled(true);
    // Until the first tick a second later, the full time rather than what the last round left.
    if (cdt->txtTimer) cdt->txtTimer->SetText(ui::CountDownTime::Format(static_cast<float>(turn->remain_time())));
  }
  SetText(txt_turn, std::to_string(turn->round()));
  ShowTierNotice(turn->round());
}

// Closes the wait page whatever is still in pending_, unlike CloseWaitIfAnswered.
void GameBattle::OnStartOfBattle(int, const net::MessagePtr&) { Pages().CloseWaitPage(); }

void GameBattle::OnEndOfBattle(int, const net::MessagePtr&) {
  engine::Log::Info("进入战斗界面");
  // A repeated message replaces the waiting timer, so the half second starts again and the pages
  // are switched once.
  if (battleTimer_ != 0) foundation::Timer::Delete(battleTimer_);
  battleTimer_ = foundation::Timer::Add(0.5f, [this] {
    // Cleared first, so that neither the destructor nor CancelBattleSwitch deletes a timer that
    // has already fired.
    battleTimer_ = 0;
    auto& pages = Pages();
    pages.CloseWaitPage();
    pages.OpenPage(ui::UIPanleName::battle_main);
    pages.ClosePage(ui::UIPanleName::game_battle);
    return false;
  });
}

void GameBattle::CancelBattleSwitch() {
  // Stops a switch that has not fired yet; with none waiting this changes nothing.
  if (battleTimer_ != 0) foundation::Timer::Delete(battleTimer_);
  battleTimer_ = 0;
}

void GameBattle::OnFreeze(int code, const net::MessagePtr&) {
  CloseWaitIfAnswered();
  if (code == 0) Freeeze();
}

void GameBattle::OnAnswer(std::uint32_t id, int code, const net::MessagePtr& message) {
  // Strikes the id out before the wait page is considered, or this answer would still count as
  // awaited. An id that is not in the set is let through.
  if (auto it = pending_.find(id); it != pending_.end()) pending_.erase(it);
  CloseWaitIfAnswered();
  switch (id) {
    case P::C2S_CHESS_BUY:
      // A refused purchase drops the selection and sends the dragged offer back to its place. An
      // accepted one moves the pet at once, ahead of the army update.
      if (code != 0) {
        shop.selected.reset();
        shop.ReturnHome();
        SelectRefreshes();
      } else if (const auto* bought = As<Shopping>(message)) {
        MoveBoughtPet(*bought);
      }
      break;
    case P::C2S_CHESS_SELL:
      // Redrawn whatever the code, so the army row matches the session after a refusal too.
      RefreshArmy();
      break;
    case P::C2S_CHESS_ROLL:
      if (code == 0) RefreshShop();
      break;
    case P::C2S_CHESS_ENDTURN:
      // A refused end of turn lifts the blocker so that the player can go on. After an accepted
      // one it stays until OnStartTurn or OnShow takes it down.
      if (code != 0) Show(block_look, false);
      break;
    case P::C2S_CHESS_USEGOODS:
      // A refusal redraws the goods from the session, which also ends the selection; success
      // redraws nothing here.
      if (code != 0) RefreshFood();
      break;
    case P::C2S_PET_LEVELUP:
      if (code != 0) RefreshArmy();
      break;
    default:
      break;
  }
}

// The commands of a purchase come before the army update: until it comes, the bought pet
// stands in the army slot it went to, so that they reach a view that is shown.
void GameBattle::MoveBoughtPet(const Shopping& bought) {
  auto* offer = shop.At(static_cast<int>(bought.index()));
  auto* target = army.At(static_cast<int>(bought.slot()));
  // The offer must still be the pet that was bought, and the army slot must be empty. Otherwise
  // nothing moves and the coming army update settles the row.
  if (!offer || !target || !offer->pet || offer->pet->guid() != bought.guid() || target->pet) return;
  // Copied before the offer is emptied, since offer->pet belongs to the view being cleared. Buying
  // offer 2 into army slot 4 empties shop view 2, fills army view 4 and points the pet's guid at
  // view 4.
  const _Pet pet = *offer->pet;
  offer->Refresh(nullptr);
  target->Refresh(&pet);
  entityList[pet.guid()] = target;
}

void GameBattle::OnErrorCode(int, const net::MessagePtr& message) {
  const auto* error = As<ErrCode>(message);
  // A message of another type or with code 0 reports no refusal and is ignored.
  if (!error || error->code() == 0) return;
  // A refusal reported this way must not leave the dragged offer hidden.
  switch (error->netid()) {
    case P::C2S_CHESS_BUY:
      shop.selected.reset();
      shop.ReturnHome();
      SelectRefreshes();
      break;
    // Goods and level-ups are put back as OnAnswer does for a refusal: a redraw from the session.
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

}  // namespace recruit
