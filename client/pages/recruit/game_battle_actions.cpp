// The player's actions on the recruit page: selection, hover, drags and the requests.
#include <google/protobuf/util/json_util.h>

#include "client/config/pet_attr_key.h"
#include "client/config/table_manager.h"
#include "client/content/ko_loader.h"
#include "client/net/protocol.h"
#include "client/pages/recruit/game_battle.h"
#include "client/pages/recruit/game_battle_slot.h"
#include "client/session/data_manager.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_services.h"
#include "engine/core/log.h"
#include "engine/input/pointer_event_data.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_camera.h"

namespace recruit {

using common::SlotType;
using P = net::Protocol;

namespace {

// Precondition of the actions here: the session's playerData exists, because it is dereferenced
// unchecked.
session::PlayerData& Data() { return *session::DataManager::Instance()->playerData; }
ui::UIManager& Pages() { return *ui::UIManager::Instance(); }

void Show(engine::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}

// Where the pointer is, on the plane a dragged view moves in.
engine::Vector3 DragPoint(const engine::PointerEventData& pointer) {
  return engine::UICamera::ScreenToWorldPoint({pointer.position.x, pointer.position.y, 100});
}

// Looks a record up by slot number. Values below 1 are turned away before the cast, since -1
// ("nothing selected") would wrap to 4294967295. The result points into the session map, so it
// must not be kept across a change to that map.
const _Pet* Find(const std::map<std::uint32_t, _Pet>& row, int k) {
  if (k < 1) return nullptr;
  auto it = row.find(static_cast<std::uint32_t>(k));
  return it == row.end() ? nullptr : &it->second;
}

}  // namespace

// The bounds check for all three rows. Selection and hover indices can be passed in unguarded: -1
// and 0 give null, and so does a number beyond the row. For example k = 3 is valid in the army
// row, but null for goods, whose array ends at entry 2.
GameBattleSlot* GameBattle::SlotOf(SlotType row, int k) const {
  if (k < 1) return nullptr;
  const auto i = static_cast<std::size_t>(k);
  switch (row) {
    case SlotType::Army:
      return i < slotArmy.size() ? slotArmy[i].get() : nullptr;
    case SlotType::Shop:
      return i < slotShop.size() ? slotShop[i].get() : nullptr;
    case SlotType::Food:
      return i < slotFood.size() ? slotFood[i].get() : nullptr;
    case SlotType::None:
      return nullptr;
  }
  return nullptr;
}

// False for -1 as well, so callers may test a selection without first asking whether there is one.
bool GameBattle::SlotValuable(SlotType row, int k) const {
  const auto* slot = SlotOf(row, k);
  return slot && slot->pet.has_value();
}

void GameBattle::ClearSelections() { curSelectArmy = curSelectShop = curSelectFood = -1; }

void GameBattle::SelectRefreshes() {
  SetArmySelect();
  SetShopSelect();
  SetFoodSelect();
}

// The indices are cleared first because the refreshes derive markers and buttons from them.
void GameBattle::OnBackgroundClick() {
  ClearSelections();
  SelectRefreshes();
}

// An army click means "put it here" while an offer or goods is selected, and "select this"
// otherwise. With curSelectShop = 2, a click on army slot 4 runs Shop2Army(2, 4) and leaves
// nothing selected; with no selection, a click on an occupied slot 4 selects it, and on an empty
// one deselects.
void GameBattle::OnArmyClick(int k) {
  curSelectArmy = -1;
  if (curSelectShop != -1) {
    Shop2Army(curSelectShop, k);
  } else if (curSelectFood != -1) {
    Food2Army(curSelectFood, k);
  } else if (SlotValuable(SlotType::Army, k)) {
    curSelectArmy = k;
  }
  // An offer or goods selection is used up by the click, whether or not the request was sent.
  curSelectShop = curSelectFood = -1;
  SetArmySelect();
  SetFoodSelect();
  SetShopSelect();
  if (curSelectArmy != -1) RefreshTip(kPetConfig, *SlotOf(SlotType::Army, curSelectArmy)->pet);
}

void GameBattle::OnShopClick(int k) {
  curSelectArmy = -1;
  curSelectShop = SlotValuable(SlotType::Shop, k) ? k : -1;
  curSelectFood = -1;
  SelectRefreshes();
  // The tip is filled after the refreshes, since they can hide block_tip.
  if (curSelectShop != -1) RefreshTip(kPetConfig, *SlotOf(SlotType::Shop, curSelectShop)->pet);
}

void GameBattle::OnFoodClick(int k) {
  curSelectArmy = curSelectShop = -1;
  curSelectFood = SlotValuable(SlotType::Food, k) ? k : -1;
  SelectRefreshes();
  if (curSelectFood != -1) RefreshTip(kGoodsConfig, *SlotOf(SlotType::Food, curSelectFood)->pet);
}

// `selection` refers to one of the three members that ClearSelections resets, so it has to be
// assigned after that call. An empty slot starts no drag and leaves the earlier selection
// standing.
void GameBattle::BeginDrag(SlotType row, int k, int& selection) {
  if (!SlotValuable(row, k)) return;
  ClearSelections();
  selection = k;
  SelectRefreshes();
  SlotOf(row, k)->SetLast();
}

void GameBattle::OnArmyBeginDrag(int k) { BeginDrag(SlotType::Army, k, curSelectArmy); }
void GameBattle::OnShopBeginDrag(int k) { BeginDrag(SlotType::Shop, k, curSelectShop); }
void GameBattle::OnFoodBeginDrag(int k) { BeginDrag(SlotType::Food, k, curSelectFood); }

// Only the view whose drag began follows the pointer.
void GameBattle::OnArmyDrag(int k, const engine::PointerEventData& pointer) {
  // A match also means SlotOf finds a view: the handlers here store a slot number only after
  // SlotValuable accepted it.
  if (curSelectArmy == k) SlotOf(SlotType::Army, k)->SetPos(DragPoint(pointer));
}

void GameBattle::OnShopDrag(int k, const engine::PointerEventData& pointer) {
  if (curSelectShop == k) SlotOf(SlotType::Shop, k)->SetPos(DragPoint(pointer));
}

void GameBattle::OnFoodDrag(int k, const engine::PointerEventData& pointer) {
  if (curSelectFood == k) SlotOf(SlotType::Food, k)->SetPos(DragPoint(pointer));
}

// A drop counts only over an army slot. Dragging 2 and releasing over 4 gives Army2Army(2, 4);
// releasing elsewhere sends the view home. The selection is cleared last because it names the
// dragged view until then.
void GameBattle::OnArmyEndDrag(int k) {
  if (curSelectArmy == -1) return;
  if (curHoverArmy < 0) {
    if (auto* slot = SlotOf(SlotType::Army, k)) slot->ResetPos();
  } else {
    Army2Army(curSelectArmy, curHoverArmy);
  }
  ClearSelections();
  SelectRefreshes();
}

void GameBattle::OnShopEndDrag() {
  if (curSelectShop == -1) {
    engine::Log::Warning("未选中商店拖拽物体");
    return;
  }
  // Only the army hover index decides the drop, so releasing over another shop slot counts as a
  // miss and the offer returns home.
  if (curHoverArmy < 0) {
    SlotOf(SlotType::Shop, curSelectShop)->ResetPos();
  } else {
    Shop2Army(curSelectShop, curHoverArmy);
  }
  ClearSelections();
  SelectRefreshes();
}

void GameBattle::OnFoodEndDrag() {
  if (curSelectFood == -1) return;
  if (curHoverArmy == -1) {
    SlotOf(SlotType::Food, curSelectFood)->ResetPos();
  } else {
    Food2Army(curSelectFood, curHoverArmy);
  }
  ClearSelections();
  SelectRefreshes();
}

// Asks the server to buy offer `s` into army slot `a`; the army itself is not changed here. The
// offer is read from the session data, not from the view.
bool GameBattle::Shop2Army(int s, int a) {
  auto* view = SlotOf(SlotType::Shop, s);
  auto* army = SlotOf(SlotType::Army, a);
  const _Pet* offer = Find(Data().shop, s);
  if (!view || !army) return false;
  // The target must be empty or hold a pet of the same id: an offer with id 12 may go onto another
  // 12, but dropped on a 15 it springs back without a request.
  if (!offer || (army->pet && army->pet->id() != offer->id())) {
    view->ResetPos();
    return false;
  }
  // Copied so that the message below does not depend on `offer`, which points into the session
  // map.
  const std::string guid = offer->guid();
  view->SetActive(false);
  Pages().OpenWaitPage();
  ui::PlaySoundEffect("goumai_pet");
  // The current arrangement goes out ahead of the purchase, whose slot number refers to it.
  SendFormation();
  Shopping buy;
  buy.set_guid(guid);
  buy.set_slot(static_cast<std::uint32_t>(a));
  buy.set_index(static_cast<std::uint32_t>(s));
  net::NetworkBridge::Send(P::C2S_CHESS_BUY, buy);
  return true;
}

bool GameBattle::Food2Army(int f, int a) {
  auto* view = SlotOf(SlotType::Food, f);
  auto* army = SlotOf(SlotType::Army, a);
  const _Pet* goods = Find(Data().food, f);
  if (!view || !army) return false;
  // Unlike a purchase, goods need an occupied army slot, and the pet's id does not matter. A
  // refused drop puts the goods back home.
  if (!goods || !army->pet) {
    view->ResetPos();
    return false;
  }
  const std::string guid = goods->guid();
  view->SetActive(false);
  Pages().OpenWaitPage();
  SendFormation();
  ui::PlaySoundEffect("feed_pet");
  Shopping use;
  use.set_guid(guid);
  use.set_slot(static_cast<std::uint32_t>(a));
  use.set_index(static_cast<std::uint32_t>(f));
  net::NetworkBridge::Send(P::C2S_CHESS_USEGOODS, use);
  return true;
}

// Moves a pet within the army, with three outcomes: equal ids ask the server for a merge,
// different ids swap places, and an empty target takes the pet. Swap and move are drawn at once
// without a wait page; only the merge waits for an answer.
bool GameBattle::Army2Army(int from, int to) {
  auto* source = SlotOf(SlotType::Army, from);
  auto* target = SlotOf(SlotType::Army, to);
  if (!source || !target) return false;
  // Dropping a pet on its own slot ends here, so it just snaps back and no request is sent.
  if (from == to || !source->pet) {
    source->ResetPos();
    return false;
  }
  // A copy, because source->Refresh overwrites the record this came from before the target is
  // drawn with it.
  const _Pet moved = *source->pet;
  if (target->pet) {
    if (target->pet->id() == moved.id()) {
      // The server's answer redraws the army; until then the dragged pet waits at home.
      source->ResetPos();
      Pages().OpenWaitPage();
      Shopping merge;
      // `slot` is the pet that stays and `index` the one dragged onto it: dragging 2 onto 4 sends
      // slot 4, index 2.
      merge.set_slot(static_cast<std::uint32_t>(to));
      merge.set_index(static_cast<std::uint32_t>(from));
      net::NetworkBridge::Send(P::C2S_PET_LEVELUP, merge);
    } else {
      const _Pet other = *target->pet;
      source->Refresh(&other);
      target->Refresh(&moved);
      // Both guids are re-pointed after the swap, so a lookup by guid finds the view that now
      // shows the pet.
      entityList[moved.guid()] = target;
      entityList[other.guid()] = source;
    }
  } else {
    // Refresh(nullptr) empties the source, returns it to its home position and hides it.
    source->Refresh(nullptr);
    target->Refresh(&moved);
    entityList[moved.guid()] = target;
  }
  // Sent after the views have changed, because the formation is read from them: a pet moved from 2
  // to an empty 4 is reported at 4.
  SendFormation();
  return true;
}

// Built from what the views show, not from the session data, so local moves are included. Empty
// slots are left out: pets "a" in slot 1 and "b" in slot 3 give {a: 1, b: 3}.
std::map<std::string, std::uint32_t> GameBattle::GetArmySlot() const {
  std::map<std::string, std::uint32_t> formation;
  for (int k = 1; k <= kRowSlots; ++k) {
    const auto* slot = SlotOf(SlotType::Army, k);
    if (slot && slot->pet) formation[slot->pet->guid()] = static_cast<std::uint32_t>(k);
  }
  return formation;
}

void GameBattle::SendFormation() {
  PetsFormation formation;
  for (const auto& [guid, slot] : GetArmySlot()) (*formation.mutable_pets())[guid] = slot;
  net::NetworkBridge::Send(P::C2S_CHESS_FORMATION, formation);
}

void GameBattle::OnClickBtnSell() {
  if (!SlotValuable(SlotType::Army, curSelectArmy)) return;
  const _Pet& selected = *SlotOf(SlotType::Army, curSelectArmy)->pet;
  const std::string guid = selected.guid();
  // This is the slot stored in the record, not the view's number. Army2Army carries records over
  // without rewriting it, so the two can differ after a local move.
  const std::uint32_t ownSlot = selected.slot();
  Pages().OpenWaitPage();
  SendFormation();
  PlayerPet sell;
  sell.mutable_pet()->set_guid(guid);
  sell.mutable_pet()->set_slot(ownSlot);
  net::NetworkBridge::Send(P::C2S_CHESS_SELL, sell);
  engine::Log::Info("curSelectArmy :{0}  Guid: {1}   Slot: {2} ", curSelectArmy, guid, ownSlot);
  // Cleared only after the log line above has used the index.
  curSelectArmy = curSelectShop = -1;
  Show(block_tip, false);
}

void GameBattle::OnClickBtnRoll() {
  ui::PlaySoundEffect("shuaxin");
  Show(bt_freeze, false);
  Pages().OpenWaitPage();
  net::NetworkBridge::Send(P::C2S_CHESS_ROLL);
}

// The request carries just the guid and does not say whether to freeze or thaw. The marker is not
// touched here either; its present state only picks the sound.
void GameBattle::OnclickBtnFreeze() {
  GameBattleSlot* target = nullptr;
  if (curSelectShop != -1) {
    target = SlotOf(SlotType::Shop, curSelectShop);
  } else if (curSelectFood != -1) {
    target = SlotOf(SlotType::Food, curSelectFood);
  }
  if (!target || !target->pet) return;
  Pages().OpenWaitPage();
  ui::PlaySoundEffect(target->IsFreeze() ? "jiedong" : "dongjie");
  Shopping freeze;
  freeze.set_guid(target->pet->guid());
  net::NetworkBridge::Send(P::C2S_CHESS_FREEZE, freeze);
}

// The arrangement travels inside the end-turn message itself, so no separate SendFormation is
// needed.
void GameBattle::OnBtTurnClick() {
  ui::PlaySoundEffect("anniu_button");
  Show(block_look, true);
  Pages().OpenWaitPage();
  PetsFormation formation;
  for (const auto& [guid, slot] : GetArmySlot()) (*formation.mutable_pets())[guid] = slot;
  net::NetworkBridge::Send(P::C2S_CHESS_ENDTURN, formation);
}

void GameBattle::OnBtLevelClick() {
  ui::PlaySoundEffect("anniu_button");
  Show(bt_level, false);
}

void GameBattle::OnBtMenuClick() { Pages().OpenPage(ui::UIPanleName::game_setting); }

void GameBattle::SetArmySelect() {
  bool any = false;
  for (int k = 1; k <= kRowSlots; ++k) {
    auto* slot = SlotOf(SlotType::Army, k);
    if (!slot) continue;
    slot->SetSelect(k == curSelectArmy);
    // SetSelect skips inactive views, so a hidden one may still carry an old marker. Checking
    // goRoot too keeps such a leftover from bringing up the sell button.
    any = any || (slot->item_select && slot->item_select->activeSelf() && slot->goRoot->activeSelf());
  }
  Show(bt_sell, any);
  if (curSelectArmy == -1 && curHoverShop == -1 && curSelectFood == -1) Show(block_tip, false);
}

void GameBattle::SetShopSelect() {
  for (int k = 1; k <= kRowSlots; ++k) {
    if (auto* slot = SlotOf(SlotType::Shop, k)) slot->SetSelect(k == curSelectShop);
  }
  const bool s = SlotValuable(SlotType::Shop, curSelectShop);
  const bool g = SlotValuable(SlotType::Food, curSelectFood);
  if (s) RefreshFreezeBtnState(*SlotOf(SlotType::Shop, curSelectShop));
  // The shop and goods rows share this button. SetFoodSelect works out the same condition, so
  // whichever of the two runs last gives the same visibility.
  Show(bt_freeze, s || g);
  if (curSelectArmy == -1 && curHoverShop == -1 && curSelectFood == -1) Show(block_tip, false);
}

void GameBattle::SetFoodSelect() {
  for (int k = 1; k <= kGoodsSlots; ++k) {
    if (auto* slot = SlotOf(SlotType::Food, k)) slot->SetSelect(k == curSelectFood);
  }
  const bool s = SlotValuable(SlotType::Shop, curSelectShop);
  const bool g = SlotValuable(SlotType::Food, curSelectFood);
  // Each row updates the button's picture only for its own selection, so the other row's refresh
  // does not overwrite it.
  if (g) RefreshFreezeBtnState(*SlotOf(SlotType::Food, curSelectFood));
  Show(bt_freeze, s || g);
  if (curSelectArmy == -1 && curHoverShop == -1 && curSelectFood == -1) Show(block_tip, false);
}

namespace {

bool HoverSuppressed(const GameBattle& page) {
  return page.curSelectArmy != -1 || page.curHoverShop != -1 || page.curSelectFood != -1;
}

}  // namespace

void GameBattle::SetArmyHover() {
  const bool off = HoverSuppressed(*this);
  // The whole row is written, not just the hovered slot, so the marker on the slot the pointer
  // left goes off.
  for (int k = 1; k <= kRowSlots; ++k) {
    if (auto* slot = SlotOf(SlotType::Army, k)) slot->SetHover(!off && k == curHoverArmy);
  }
}

void GameBattle::SetShopHover() {
  const bool off = HoverSuppressed(*this);
  for (int k = 1; k <= kRowSlots; ++k) {
    if (auto* slot = SlotOf(SlotType::Shop, k)) slot->SetHover(!off && k == curHoverShop);
  }
}

void GameBattle::SetFoodHover() {
  const bool off = HoverSuppressed(*this);
  for (int k = 1; k <= kGoodsSlots; ++k) {
    if (auto* slot = SlotOf(SlotType::Food, k)) slot->SetHover(!off && k == curHoverFood);
  }
}

// The picture follows the slot's marker with the same pair of names as the sounds in
// OnclickBtnFreeze. If the sprite is missing, the button keeps its previous picture.
void GameBattle::RefreshFreezeBtnState(const GameBattleSlot& slot) {
  if (!img_freeze) return;
  if (auto sprite = content::KoLoader::Instance()->GetSprite(slot.IsFreeze() ? "jiedong" : "dongjie", "comm")) {
    img_freeze->SetSprite(std::move(sprite));
  }
}

// Fills the tip from the config tables. Goods take their texts from TbPropAttr and their tier from
// TbProp; pets use TbPetAttr and TbPet. Until the tables are loaded the tip still opens, with
// empty texts and its old quality picture.
void GameBattle::RefreshTip(const std::string& configname, const _Pet& pet) {
  auto* manager = config::TableManager::Instance();
  std::string name, desc;
  std::int32_t tier = -1;
  if (manager->isLoaded()) {
    const auto& tables = manager->Config();
    const auto id = static_cast<std::int32_t>(pet.id());
    if (configname == kGoodsConfig) {
      if (const auto* row = tables.TbPropAttr().GetOrDefault(id)) {
        name = row->Name();
        desc = row->Dese();
      }
      if (const auto* row = tables.TbProp().GetOrDefault(id)) tier = row->Rank();
    } else {
      // The key combines id and level, so a pet's text depends on its level as well as its kind.
      const auto key = config::PetAttrKey(id, static_cast<std::int32_t>(pet.level()));
      if (const auto* row = tables.TbPetAttr().GetOrDefault(key)) {
        name = row->Name();
        desc = row->Dese();
      } else {
        engine::Log::Error("GameBattle : no PetAttr row {}", key);
      }
      // A skill is looked up in the goods attribute table, and its description is added on a new
      // line below the pet's own. Zero means there is none.
      if (pet.skill() != 0) {
        if (const auto* row = tables.TbPropAttr().GetOrDefault(static_cast<std::int32_t>(pet.skill()))) {
          desc += "\n" + row->Dese();
        }
      }
      if (const auto* row = tables.TbPet().GetOrDefault(id)) tier = row->Rank();
    }
  }
  Show(block_tip, true);
  // Set even when empty, so the previous item's text does not stay in the tip.
  if (txt_desc) txt_desc->SetText(desc);
  if (txt_name) txt_name->SetText(name);
  if (img_quality && tier >= 0) {
    // The tier is appended to the prefix: tier 3 loads "12013". A tier still at -1 found no row
    // and is skipped above.
    if (auto sprite = content::KoLoader::Instance()->GetSprite("1201" + std::to_string(tier), "comm")) {
      img_quality->SetSprite(std::move(sprite));
    }
  }
  // Serialised for the log only; a failed conversion is ignored and does not affect the tip.
  std::string json;
  (void)google::protobuf::util::MessageToJsonString(pet, &json);
  engine::Log::Info("pet : {}", json);
}

}  // namespace recruit
