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

// Dereferences both pointers without a check, so player data must exist before a handler that
// calls it runs.
session::PlayerData& Data() { return *session::DataManager::Instance()->playerData; }
ui::UIManager& Pages() { return *ui::UIManager::Instance(); }

// Takes a null widget as nothing to do, so the handlers need no check of their own.
void Show(engine::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}

// Where the pointer is, on the plane a dragged view moves in.
engine::Vector3 DragPoint(const engine::PointerEventData& pointer) {
  return engine::UICamera::ScreenToWorldPoint({pointer.position.x, pointer.position.y, 100});
}

// Slots count from 1. Zero and negatives are turned away before the cast, which would make
// 4294967295 of -1. The result points into the map, so it holds only as long as that entry does.
const _Pet* Find(const std::map<std::uint32_t, _Pet>& row, int k) {
  if (k < 1) return nullptr;
  auto it = row.find(static_cast<std::uint32_t>(k));
  return it == row.end() ? nullptr : &it->second;
}

}  // namespace

// Resets the data only. Markers, buttons and the tip keep their old state until SelectRefreshes
// runs, so the callers here pair the two.
void GameBattle::ClearSelections() {
  for (auto* row : {&army, &shop, &food}) row->selected.reset();
}

// Relies on at most one row holding a selection; with more, the first in the order army, shop,
// goods would win.
SlotRow* GameBattle::Selected() {
  for (auto* row : {&army, &shop, &food}) {
    if (row->selected) return row;
  }
  return nullptr;
}

void GameBattle::OnBackgroundClick() {
  ClearSelections();
  SelectRefreshes();
}

// A click on an army slot while an offer or goods is selected drops it there; any other click
// selects the slot if it holds an item.
void GameBattle::OnSlotClick(SlotRow& row, int k) {
  SlotRow* held = Selected();
  // Copied before ClearSelections empties the optional that held points to.
  const std::optional<int> heldSlot = held ? held->selected : std::nullopt;
  ClearSelections();
  // With shop slot 2 selected and army slot 3 clicked, this is Drop(shop, 2, 3), and nothing stays
  // selected whether it is sent or refused. With an army pet selected the click only selects anew;
  // army pets move by dragging.
  if (&row == &army && held && held != &army) {
    Drop(*held, *heldSlot, k);
  } else if (row.Holds(k)) {
    row.selected = k;
  }
  SelectRefreshes();
  // Must follow SelectRefreshes, which hides the tip for a shop selection without hover; this call
  // shows it again.
  if (row.selected) RefreshTip(row.traits.tipConfig, *row.At(*row.selected)->pet);
  if (row.traits.clickSound) ui::PlaySoundEffect(row.traits.clickSound);
}

void GameBattle::OnSlotBeginDrag(SlotRow& row, int k) {
  // An empty slot starts no drag and leaves an existing selection as it is.
  if (!row.Holds(k)) return;
  ClearSelections();
  row.selected = k;
  SelectRefreshes();
  row.At(k)->SetLast();
}

// Only the view whose drag began follows the pointer.
void GameBattle::OnSlotDrag(SlotRow& row, int k, const engine::PointerEventData& pointer) {
  // An empty selection equals no k, so a drag that was cut short moves nothing.
  if (row.selected == k) row.At(k)->SetPos(DragPoint(pointer));
}

// The drop target is the army slot under the pointer; elsewhere the view goes home.
void GameBattle::OnSlotEndDrag(SlotRow& row, int k) {
  // Nothing is selected when the drag began on an empty slot or a refresh cleared the selection
  // meanwhile.
  if (!row.selected) {
    if (row.traits.type == SlotType::Shop) engine::Log::Warning("未选中商店拖拽物体");
    return;
  }
  const int from = *row.selected;
  // Only hover on the army row makes a target. Shop slot 3 released over army slot 1 gives
  // Drop(shop, 3, 1).
  if (!army.hover) {
    row.At(row.traits.type == SlotType::Army ? k : from)->ResetPos();
  } else {
    Drop(row, from, *army.hover);
  }
  ClearSelections();
  SelectRefreshes();
}

// An empty k means the pointer is on no slot of the row. The hover is stored first, so a pointer
// arriving on the shop already suppresses the shop's own marker. A selected offer does not
// suppress, which lets army slots light up as drop targets.
void GameBattle::OnSlotHover(SlotRow& row, std::optional<int> k) {
  row.hover = k;
  row.MarkHover(army.selected || shop.hover || food.selected);
}

// The row's traits decide what a drop means, so click and drag share one path. The last return is
// for a value outside the enum.
bool GameBattle::Drop(SlotRow& from, int k, int armySlot) {
  switch (from.traits.drop) {
    case DropMeaning::MoveInArmy:
      return Army2Army(k, armySlot);
    case DropMeaning::Buy:
      return Shop2Army(k, armySlot);
    case DropMeaning::UseGoods:
      return Food2Army(k, armySlot);
  }
  return false;
}

bool GameBattle::Shop2Army(int s, int a) {
  auto* view = shop.At(s);
  auto* target = army.At(a);
  const _Pet* offer = Find(Data().shop, s);
  // A number outside the row has no view, so there is nothing to send home either.
  if (!view || !target) return false;
  // An empty slot or a pet with the same id takes the offer: 1007 goes onto 1007 but not onto
  // 1008.
  if (!offer || (target->pet && target->pet->id() != offer->id())) {
    // Refused here: the offer goes home with a shake, so the player sees the drop was heard.
    view->ResetPos();
    if (offer) view->OnEffectShake();
    return false;
  }
  const std::string guid = offer->guid();
  // The marker goes with the selection, also on a view hidden until the answer.
  view->SetSelect(false);
  // The view stays hidden until an answer redraws the row; a refused purchase must therefore
  // redraw the shop.
  view->SetActive(false);
  Pages().OpenWaitPage();
  ui::PlaySoundEffect("goumai_pet");
  // Goes out before the purchase, whose slot number refers to this layout. Two answers are then
  // outstanding.
  SendFormation();
  Shopping buy;
  buy.set_guid(guid);
  buy.set_slot(static_cast<std::uint32_t>(a));
  buy.set_index(static_cast<std::uint32_t>(s));
  Request(P::C2S_CHESS_BUY, &buy);
  return true;
}

// Unlike a purchase, goods need a pet in the slot, and its id does not matter.
bool GameBattle::Food2Army(int f, int a) {
  auto* view = food.At(f);
  auto* target = army.At(a);
  const _Pet* goods = Find(Data().food, f);
  if (!view || !target) return false;
  if (!goods || !target->pet) {
    view->ResetPos();
    return false;
  }
  const std::string guid = goods->guid();
  view->SetSelect(false);
  view->SetActive(false);
  Pages().OpenWaitPage();
  SendFormation();
  ui::PlaySoundEffect("feed_pet");
  Shopping use;
  use.set_guid(guid);
  use.set_slot(static_cast<std::uint32_t>(a));
  use.set_index(static_cast<std::uint32_t>(f));
  Request(P::C2S_CHESS_USEGOODS, &use);
  return true;
}

// A drop on the same id asks the server to merge; a swap or a move to an empty slot is drawn here
// at once, without waiting for an answer.
bool GameBattle::Army2Army(int from, int to) {
  auto* source = army.At(from);
  auto* target = army.At(to);
  if (!source || !target) return false;
  if (from == to || !source->pet) {
    source->ResetPos();
    return false;
  }
  // A copy, because refreshing the source replaces its pet before the target is drawn from it.
  const _Pet moved = *source->pet;
  if (target->pet) {
    if (target->pet->id() == moved.id()) {
      // The server's answer redraws the army; until then the dragged pet waits at home.
      source->ResetPos();
      Pages().OpenWaitPage();
      Shopping merge;
      // The slot is where the pet was dropped and the index where it came from: dragging 2 onto 4
      // sends slot 4, index 2.
      merge.set_slot(static_cast<std::uint32_t>(to));
      merge.set_index(static_cast<std::uint32_t>(from));
      Request(P::C2S_PET_LEVELUP, &merge);
    } else {
      const _Pet other = *target->pet;
      source->Refresh(&other);
      target->Refresh(&moved);
      // Live commands find views by guid, so both entries must follow the swap.
      entityList[moved.guid()] = target;
      entityList[other.guid()] = source;
    }
  } else {
    source->Refresh(nullptr);
    target->Refresh(&moved);
    entityList[moved.guid()] = target;
  }
  // After a merge request nothing has moved here, so the formation still lists both pets in their
  // old slots.
  SendFormation();
  return true;
}

// Reads the views, not the session data, because moves are drawn before the server answers. Empty
// slots get no entry.
std::map<std::string, std::uint32_t> GameBattle::GetArmySlot() const {
  std::map<std::string, std::uint32_t> formation;
  for (int k = 1; k <= army.traits.slots; ++k) {
    if (army.Holds(k)) formation[army.At(k)->pet->guid()] = static_cast<std::uint32_t>(k);
  }
  return formation;
}

void GameBattle::SendFormation() {
  PetsFormation formation;
  for (const auto& [guid, slot] : GetArmySlot()) (*formation.mutable_pets())[guid] = slot;
  Request(P::C2S_CHESS_FORMATION, &formation);
}

void GameBattle::OnClickBtnSell() {
  if (!army.Holds(army.selected)) return;
  const int selected = *army.selected;
  const _Pet& pet = *army.At(selected)->pet;
  const std::string guid = pet.guid();
  const std::uint32_t ownSlot = pet.slot();
  Pages().OpenWaitPage();
  SendFormation();
  PlayerPet sell;
  sell.mutable_pet()->set_guid(guid);
  sell.mutable_pet()->set_slot(ownSlot);
  Request(P::C2S_CHESS_SELL, &sell);
  engine::Log::Info("curSelectArmy :{0}  Guid: {1}   Slot: {2} ", selected, guid, ownSlot);
  // The selection ends when the request goes out, so a second press finds nothing to sell.
  army.selected.reset();
  shop.selected.reset();
  SelectRefreshes();
}

void GameBattle::OnClickBtnRoll() {
  ui::PlaySoundEffect("shuaxin");
  Show(bt_freeze, false);
  Pages().OpenWaitPage();
  Request(P::C2S_CHESS_ROLL, nullptr);
}

// Freezing and unfreezing send the same request with only the guid; the slot's current state just
// picks the sound. The mark itself is not changed here.
void GameBattle::OnclickBtnFreeze() {
  SlotRow* row = shop.selected ? &shop : food.selected ? &food : nullptr;
  if (!row || !row->Holds(row->selected)) return;
  const auto& target = *row->At(*row->selected);
  Pages().OpenWaitPage();
  ui::PlaySoundEffect(target.IsFreeze() ? "jiedong" : "dongjie");
  Shopping freeze;
  freeze.set_guid(target.pet->guid());
  Request(P::C2S_CHESS_FREEZE, &freeze);
}

// The formation travels inside this request, so a single answer is due. The blocker goes up before
// sending and must come down if the turn is refused.
void GameBattle::OnBtTurnClick() {
  ui::PlaySoundEffect("anniu_button");
  Show(block_look, true);
  Pages().OpenWaitPage();
  PetsFormation formation;
  for (const auto& [guid, slot] : GetArmySlot()) (*formation.mutable_pets())[guid] = slot;
  Request(P::C2S_CHESS_ENDTURN, &formation);
}

void GameBattle::OnBtLevelClick() {
  ui::PlaySoundEffect("anniu_button");
  Show(bt_level, false);
}

void GameBattle::OnBtMenuClick() { Pages().OpenPage(ui::UIPanleName::game_setting); }

// The sell button shows exactly while an army pet's marker is on, the freeze button while an
// offer or goods is selected; the tip goes when nothing is selected and no shop slot pointed at.
void GameBattle::SelectRefreshes() {
  const bool anyArmy = army.MarkSelected();
  shop.MarkSelected();
  food.MarkSelected();
  Show(bt_sell, anyArmy);
  const bool s = shop.Holds(shop.selected);
  const bool g = food.Holds(food.selected);
  // The sprite is set before the button is shown, so it never appears with another slot's state.
  if (s) RefreshFreezeBtnState(*shop.At(*shop.selected));
  if (g) RefreshFreezeBtnState(*food.At(*food.selected));
  Show(bt_freeze, s || g);
  if (!army.selected && !shop.hover && !food.selected) Show(block_tip, false);
}

// Hover markers are off while an army slot or goods is selected or the pointer is on the shop.
void GameBattle::HoverRefreshes() {
  const bool suppressed = army.selected || shop.hover || food.selected;
  for (auto* row : {&army, &shop, &food}) row->MarkHover(suppressed);
}

// Names the action a press would take, so a frozen slot gets "jiedong". A sprite that fails to
// load leaves the old one.
void GameBattle::RefreshFreezeBtnState(const GameBattleSlot& slot) {
  if (!img_freeze) return;
  if (auto sprite = content::KoLoader::Instance()->GetSprite(slot.IsFreeze() ? "jiedong" : "dongjie", "comm")) {
    img_freeze->SetSprite(std::move(sprite));
  }
}

void GameBattle::RefreshTip(const std::string& configname, const _Pet& pet) {
  auto* manager = config::TableManager::Instance();
  std::string name, desc;
  // Stays -1 when no row is found, and the quality image is then left alone.
  std::int32_t tier = -1;
  // Without tables the panel still opens, with empty texts.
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
      // Pet rows are keyed by id and level together: 1001 at level 3 is row 10013.
      const auto key = config::PetAttrKey(id, static_cast<std::int32_t>(pet.level()));
      if (const auto* row = tables.TbPetAttr().GetOrDefault(key)) {
        name = row->Name();
        desc = row->Dese();
      } else {
        engine::Log::Error("GameBattle : no PetAttr row {}", key);
      }
      // Zero means no skill. A skill's text comes from the goods attribute table and goes on a
      // second line.
      if (pet.skill() != 0) {
        if (const auto* row = tables.TbPropAttr().GetOrDefault(static_cast<std::int32_t>(pet.skill()))) {
          desc += "\n" + row->Dese();
        }
      }
      if (const auto* row = tables.TbPet().GetOrDefault(id)) tier = row->Rank();
    }
  }
  Show(block_tip, true);
  if (txt_desc) txt_desc->SetText(desc);
  if (txt_name) txt_name->SetText(name);
  if (img_quality && tier >= 0) {
    // Rank 1 gives the sprite "12011".
    if (auto sprite = content::KoLoader::Instance()->GetSprite("1201" + std::to_string(tier), "comm")) {
      img_quality->SetSprite(std::move(sprite));
    }
  }
  std::string json;
  (void)google::protobuf::util::MessageToJsonString(pet, &json);
  engine::Log::Info("pet : {}", json);
}

}  // namespace recruit
