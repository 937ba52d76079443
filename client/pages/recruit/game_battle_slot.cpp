/*
 * Draws one record into one slot view and plays its small animations. Init builds the widgets and
 * InitType fixes the kind of row and the home position; both must come before Refresh, which
 * copies the record and redraws nearly everything from it. Shop and food views end with a tier,
 * the others with experience, level and buff. Freeze state and hat come from the session, ranks
 * and offsets from the config tables, and either source may be absent.
 */
#include "client/pages/recruit/game_battle_slot.h"

#include "client/config/pet_attr_key.h"
#include "client/config/table_manager.h"
#include "client/content/ko_loader.h"
#include "client/pages/recruit/game_battle.h"
#include "client/session/data_manager.h"
#include "engine/core/game_object.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/view/instantiate.h"

namespace recruit {

namespace tw = engine::tween;
using common::SlotType;

namespace {

// Null until the tables have loaded; callers then draw without ranks, experience fill or hat
// offsets.
const cfg::Tables* Tables() {
  auto* manager = config::TableManager::Instance();
  return manager->isLoaded() ? &manager->Config() : nullptr;
}

// The pointer is borrowed from the data manager and may be null, so callers test it and do not
// keep it.
const session::PlayerData* Session() {
  return session::DataManager::HasInstance() ? session::DataManager::Instance()->playerData.get() : nullptr;
}

// A missing sprite leaves the image as it is.
bool SetSprite(engine::Image* image, const std::string& name, const std::string& atlas, bool nativeSize = false) {
  if (!image) return false;
  auto sprite = content::KoLoader::Instance()->GetSprite(name, atlas);
  if (!sprite) return false;
  image->SetSprite(std::move(sprite));
  if (nativeSize) image->SetNativeSize();
  return true;
}

void Show(engine::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}

// A GameObject pointer picks the plain overload above as the exact match; this one serves
// components and switches the whole object they sit on.
template <typename Widget>
void Show(Widget* widget, bool on) {
  if (widget) widget->gameObject()->SetActive(on);
}

}  // namespace

void GameBattleSlot::Init(std::int32_t slotIndex, ui::UIBase* page) {
  index = slotIndex;
  gameBattle = dynamic_cast<GameBattle*>(page);
  if (!gameBattle || !gameBattle->gameObject || !BuildView(gameBattle->gameObject)) return;
  // The placeholders beneath take every pointer event, also while this view is dragged.
  auto* group = goRoot->GetComponent<engine::CanvasGroup>();
  if (!group) group = goRoot->AddComponent<engine::CanvasGroup>();
  group->SetBlocksRaycasts(false);
  item_freeze = Find(Widget::Freeze);
  if (auto* quality = Find(Widget::Tier)) img_quality = quality->GetComponent<engine::Image>();
}

// Needs Init first, because the home position is asked of the page's row by index. For None the
// old oriPos stays.
void GameBattleSlot::InitType(SlotType type, bool) {
  slotType = type;
  if (gameBattle && type != SlotType::None) oriPos = gameBattle->RowOf(type).Home(index);
  // Refresh writes no attack or health for goods, so emptying the texts and hiding the icons once
  // here is enough.
  if (type == SlotType::Food && goRoot) {
    if (txt_attack) txt_attack->SetText("");
    if (txt_health) txt_health->SetText("");
    Show(Find(Widget::AttackIcon), false);
    Show(Find(Widget::HealthIcon), false);
  }
  SetPos(oriPos);
}

void GameBattleSlot::ResetPos() {
  if (!goRoot) return;
  goRoot->transform().SetPosition(oriPos);
  goRoot->SetActive(pet.has_value());
}

// The record is copied into the view, so the caller's need not outlive the call. Null empties the
// slot.
void GameBattleSlot::Refresh(const _Pet* shown) {
  if (shown) {
    pet = *shown;
  } else {
    pet.reset();
  }
  // Runs before the early return, so that an emptied slot is hidden and back at home too.
  ResetPos();
  if (!pet || !goRoot) return;
  const _Pet& p = *pet;
  goRoot->SetName(p.guid());
  Show(item_select, false);
  Show(item_hover, false);

  const auto* data = Session();
  bool frozen = false;
  if (data) {
    auto it = data->freeze.find(p.guid());
    // The map's value must be this slot's number: a guid frozen under 4 but drawn in slot 2 shows
    // no marker.
    frozen = it != data->freeze.end() && it->second == static_cast<std::uint32_t>(index);
  }
  Show(item_freeze, frozen);

  const auto* tables = Tables();
  if (slotType == SlotType::Food) {
    SetSprite(img_icon, std::to_string(p.id()), "prop", true);
  } else {
    ShowAttack();
    ShowHealth();
    SetSprite(img_icon, std::to_string(p.id()), "pet", true);
    ShowHat(p);
  }

  if (slotType == SlotType::Shop || slotType == SlotType::Food) {
    Show(item_exp, false);
    // -1 means that no table row was found; ShowTier then shows the image but keeps its sprite.
    std::int32_t rank = -1;
    if (tables) {
      const auto id = static_cast<std::int32_t>(p.id());
      if (slotType == SlotType::Shop) {
        if (const auto* row = tables->TbPet().GetOrDefault(id)) rank = row->Rank();
      } else if (const auto* row = tables->TbProp().GetOrDefault(id)) {
        rank = row->Rank();
      }
    }
    ShowTier(rank);
    return;
  }

  // Shop and food have returned by now, so a marker lit above for a matching guid goes off again.
  Show(item_freeze, false);
  const bool maxLevel = p.level() == 3;
  // At the top level only the bar's background goes: the level badge is its child.
  Show(item_exp, true);
  if (item_exp) item_exp->SetEnabled(!maxLevel);
  Show(img_exp, p.experience() != 0 && !maxLevel);
  if (img_exp) {
    float fill = 0;
    if (p.experience() != 0 && tables) {
      const auto key = config::PetAttrKey(static_cast<std::int32_t>(p.id()), static_cast<std::int32_t>(p.level()));
      // The row is picked by pet id and level together. Its Exp is the divisor, hence the test for
      // more than zero: experience 1 of 2 fills 0.5, and a missing row leaves the bar empty.
      if (const auto* row = tables->TbPetAttr().GetOrDefault(key); row && row->Exp() > 0) {
        fill = static_cast<float>(p.experience()) / static_cast<float>(row->Exp());
      }
    }
    img_exp->SetFillAmount(fill);
  }
  SetSprite(img_lv, "1203" + std::to_string(p.level()), "comm");
  if (p.skill() != 0) {
    Show(img_buff, true);
    SetSprite(img_buff, std::to_string(p.skill()), "prop");
    PulseBuff();
  } else {
    // The pulse is stopped before the image is hidden, so no tween goes on running on an unseen
    // buff.
    if (img_buff) tw::Tweens::Kill(img_buff);
    Show(img_buff, false);
  }
  Show(img_quality, false);
}

void GameBattleSlot::ShowHat(const _Pet& shown) {
  const auto* data = Session();
  if (!data || data->charSkins.curhat() == 0) return;
  const auto hat = data->charSkins.curhat();
  // Without a sprite for the hat, neither its visibility nor its place is touched.
  if (!SetSprite(img_hat, std::to_string(hat), "hat")) return;
  Show(img_hat, true);
  const auto* tables = Tables();
  if (!tables) return;
  if (const auto* row = tables->TbHat().GetOrDefault(static_cast<std::int32_t>(hat))) {
    // Two offsets add to the placing: the hat's own row moves img_hat, the pet's row moves
    // fix_hat. A missing row leaves its part where it was.
    img_hat->gameObject()->transform().SetAnchoredPosition({row->X(), row->Y()});
  }
  if (const auto* row = tables->TbHatPet().GetOrDefault(static_cast<std::int32_t>(shown.id())); row && fix_hat) {
    fix_hat->SetAnchoredPosition({row->X(), row->Y()});
  }
}

void GameBattleSlot::ShowTier(std::int32_t rank) {
  if (!img_quality) return;
  Show(img_quality, true);
  // The rank is the last part of the sprite name: rank 4 gives "12014".
  if (rank >= 0) SetSprite(img_quality, "1201" + std::to_string(rank), "comm");
}

// On a hidden slot the call is ignored, also when it turns the marker off; the next Refresh with a
// record clears both markers.
void GameBattleSlot::SetHover(bool on) {
  if (goRoot && goRoot->activeSelf()) Show(item_hover, on);
}

void GameBattleSlot::SetSelect(bool on) {
  if (goRoot && goRoot->activeSelf()) Show(item_select, on);
}

// Reads the marker as drawn, not the session map, so the answer is only as fresh as the last
// Refresh or RefreshFreeze.
bool GameBattleSlot::IsFreeze() const { return pet && item_freeze && item_freeze->activeSelf(); }

void GameBattleSlot::RefreshFreeze() {
  if (!pet) return;
  Show(item_freeze, false);
  const auto* data = Session();
  if (data && data->freeze.count(pet->guid())) Show(item_freeze, true);
}

void GameBattleSlot::ShakeIcon() {
  if (img_icon) tw::ShakeScale(img_icon->gameObject()->transform(), 0.3f, 0.5f, 15, 90, true);
}

void GameBattleSlot::OnEffectBuy() { ShakeIcon(); }

void GameBattleSlot::OnEffectExp() { PlaceEffect(kExpEffect); }

// None of the arguments is read, so nulls are fine. The rising ghost is a copy beside the icon;
// img_icon itself stays in place for later refreshes.
void GameBattleSlot::Summon(common::SlotBase*, const common::CmdArgs*, common::SlotBase*) {
  ShakeIcon();
  if (!img_icon) return;
  auto* icon = img_icon->gameObject();
  auto* copy = engine::Instantiate(icon, icon->parent());
  copy->transform().SetAnchoredPosition3D(icon->transform().anchoredPosition3D());
  copy->transform().SetSizeDelta(icon->transform().sizeDelta());
  copy->transform().SetLocalScale({0.5f, 0.5f, 1});
  tw::MoveAnchored(copy->transform(), {0, 180}, 1.5f);
  auto* image = copy->GetComponent<engine::Image>();
  // The copy is normally destroyed when its fade completes; with no image there is no fade, so it
  // must go at once.
  if (!image) {
    engine::GameObject::Destroy(copy);
    return;
  }
  // The fade lasts as long as the move above, 1.5, so the copy is removed at the end of its rise.
  tw::Fade(*image, 0.4f, 1.5f).OnComplete([copy] { engine::GameObject::Destroy(copy); });
}

}  // namespace recruit
