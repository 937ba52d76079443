/*
 * Shows one pet of the battle field on a view that the base class builds: icon, stats, hat, buff,
 * level and experience. Init has to build the view before InitType can mirror the enemy's icon and
 * before Refresh can fill the widgets from its own copy of the pet. Move and Faint only start
 * tweens and return at once, so the end state of a faint is set in a completion. DestroyView stops
 * the tweens before it drops the root and the widget pointers.
 */
#include "client/pages/battle/battle_slot.h"

#include <algorithm>

#include "client/config/table_manager.h"
#include "client/content/ko_loader.h"
#include "client/pages/battle/battle_main.h"
#include "client/session/data_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tweens.h"
#include "engine/tween/value_tweens.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/outline.h"
#include "engine/ui/text.h"

namespace battle {

namespace tw = engine::tween;

namespace {

// A missing sprite leaves the image as it was.
bool SetSprite(engine::Image* image, const std::string& name, const std::string& atlas) {
  if (!image) return false;
  auto sprite = content::KoLoader::Instance()->GetSprite(name, atlas);
  if (!sprite) return false;
  image->SetSprite(std::move(sprite));
  return true;
}

template <typename Widget>
void Show(Widget* widget, bool on) {
  if (widget) widget->gameObject()->SetActive(on);
}

void Show(engine::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}

// Destroying takes effect at the end of the frame; until then no tween of the view may run a
// completion into it.
void KillTweens(engine::GameObject* go) {
  // Tweens are found by different keys: moves by the transform, fades by the graphic, and value
  // tweens also by the object they are linked to.
  tw::Tweens::Kill(&go->transform());
  tw::Tweens::KillLinked(go);
  for (auto* graphic : go->GetComponents<engine::Graphic>()) tw::Tweens::Kill(graphic);
  // Children too, since the icon, the floating number and the markers run tweens of their own.
  for (int i = 0; i < go->childCount(); ++i) KillTweens(go->GetChild(i));
}

}  // namespace

void BattleSlot::Init(std::int32_t slotIndex, ui::UIBase* battle) {
  index = slotIndex;
  // Another kind of page leaves `battleMain` null: Move then does nothing, and Faint flies the
  // fixed distance without reordering.
  battleMain = dynamic_cast<BattleMain*>(battle);
  if (!battle || !battle->gameObject) return;
  if (!BuildView(battle->gameObject)) {
    engine::Log::Error("battle slot: no template {}", kViewPath);
    return;
  }
  // Numbers over the battle ground read with an outline; a hurt's number stands out larger.
  for (auto* text : {txt_attack, txt_health, txt_tmp}) {
    // A text that already has an outline keeps its own settings and gets no second one.
    if (!text || text->gameObject()->GetComponent<engine::Outline>()) continue;
    auto* outline = text->gameObject()->AddComponent<engine::Outline>();
    outline->SetEffectColor(engine::Color(0, 0, 0, 0.6f));
    outline->SetWidth(3);
  }
  // Only ever raised: a template size of 40 becomes 52, one of 60 stays.
  if (txt_tmp) txt_tmp->SetFontSize(std::max(txt_tmp->fontSize(), kHurtFontSize));
}

void BattleSlot::InitType(common::SlotType slot, bool army) {
  SlotBase::InitType(slot, army);
  if (!img_icon || army) return;
  auto& icon = img_icon->gameObject()->transform();
  auto scale = icon.localScale();
  // Only a positive scale is flipped, so a second call does not turn the icon back: 1 becomes -1,
  // and -1 stays.
  if (scale.x > 0) scale.x = -scale.x;
  icon.SetLocalScale(scale);
}

void BattleSlot::Refresh(const _Pet* shown) {
  if (!shown) {
    // With the pet gone as well, CanPlaySkill refuses later skills on this slot.
    pet.reset();
    SetActive(false);
    return;
  }
  // A copy, so stat changes during the replay stay in this view. It is taken before the root is
  // checked and so holds even without a view.
  pet = *shown;
  if (!goRoot) return;
  const _Pet& p = *pet;
  goRoot->SetName(p.guid());
  engine::Log::Info("pet  name {}", p.name());
  // A Move may have left the root away from the position InitPos stored.
  ResetPos();
  goRoot->SetActive(true);
  Show(item_select, false);
  Show(item_hover, false);
  ShowAttack();
  ShowHealth();
  SetSprite(img_icon, std::to_string(p.id()), "pet");
  // Hidden first, because ShowHat returns early in several cases and must not leave the previous
  // pet's hat on.
  Show(img_hat, false);
  if (isArmy) ShowHat(p);
  if (p.skill() != 0) {
    Show(img_buff, true);
    SetSprite(img_buff, std::to_string(p.skill()), "prop");
    PulseBuff();
  } else {
    // The pulse loops without end, so nothing but a kill stops it once the pet has no skill.
    if (img_buff) tw::Tweens::Kill(img_buff);
    Show(img_buff, false);
  }
  const bool lastLevel = p.level() == 3;
  // Only the image is switched off, not its object: the level sprite is a child of it and has to
  // stay visible at level 3.
  if (item_exp) item_exp->SetEnabled(!lastLevel);
  Show(img_exp, p.experience() != 0 && !lastLevel);
  // The fill is a fixed mark, not a ratio: an experience of 1 or 2 both give 0.53.
  if (img_exp) img_exp->SetFillAmount(p.experience() != 0 ? 0.53f : 0);
  SetSprite(img_lv, "1203" + std::to_string(p.level()), "comm");
}

// The hat comes from the local player's data, which is why Refresh calls this for the army side
// alone. Two offsets add up: the hat's row places the image inside its holder, and the pet's row
// places the holder on the icon.
void BattleSlot::ShowHat(const _Pet& shown) {
  if (!session::DataManager::HasInstance()) return;
  const auto hat = session::DataManager::Instance()->playerData->charSkins.curhat();
  if (hat == 0 || !SetSprite(img_hat, std::to_string(hat), "hat")) return;
  Show(img_hat, true);
  auto* tables = config::TableManager::Instance();
  // Without tables the hat still shows, at the place it already has.
  if (!tables->isLoaded()) return;
  if (const auto* row = tables->Config().TbHat().GetOrDefault(static_cast<std::int32_t>(hat))) {
    img_hat->gameObject()->transform().SetAnchoredPosition({row->X(), row->Y()});
  }
  if (const auto* row = tables->Config().TbHatPet().GetOrDefault(static_cast<std::int32_t>(shown.id()));
      row && fix_hat) {
    fix_hat->SetAnchoredPosition({row->X(), row->Y()});
  }
}

void BattleSlot::Move(const common::RecordCmdStruct& cmd) {
  const auto to = cmd.args.curindex;
  // A command without the key arrives as 0 and is dropped here, so the position lists are read at
  // 1 to 5 only.
  if (!goRoot || !battleMain || to < 1 || to > 5) return;
  index = to;
  const auto& local = isArmy ? battleMain->posArmyLocal : battleMain->posEnemyLocal;
  tw::MoveAnchored3D(goRoot->transform(), local[static_cast<std::size_t>(to)], kMoveTime);
}

void BattleSlot::Faint() {
  if (!goRoot) return;
  // Before the flight starts, as the smoke is placed where the icon is at this moment.
  SlotBase::Faint();
  auto* root = goRoot;
  // Behind the pets it passes, fading as it goes: the field it crosses stays readable.
  if (battleMain) {
    int lowest = root->GetSiblingIndex();
    for (const auto& [guid, view] : battleMain->entityList) {
      // Sibling indexes compare only under the same parent.
      if (!view->goRoot || view->goRoot->parent() != root->parent()) continue;
      lowest = std::min(lowest, view->goRoot->GetSiblingIndex());
    }
    // With this root at 4 and the others at 2 and 3, it goes to 2.
    root->SetSiblingIndex(lowest);
  }
  auto* group = root->GetComponent<engine::CanvasGroup>();
  if (group) {
    // An earlier fade would write to the same alpha.
    tw::Tweens::Kill(group);
    tw::FloatTo(1, 0, kFaintFlight, [group](float a) { group->SetAlpha(a); }).SetTarget(group).SetLink(root);
  }
  // Off the field's edge however wide the screen is.
  float away = kFaintX;
  if (battleMain && battleMain->gameObject) {
    // Half the page plus one view width: a page of 2000 and a view of 200 give 1200, while a page
    // of 1600 gives 1000 and leaves the 1100.
    away = std::max(away, battleMain->gameObject->transform().rect().width / 2 + root->transform().rect().width);
  }
  tw::MoveAnchored3D(root->transform(), {isArmy ? -away : away, kFaintY, 0}, kFaintFlight)
      .OnComplete([this, root, group] {
        // Alpha and position are restored once the root is hidden, so that the view can be used
        // again; Refresh does not reset the alpha.
        root->SetActive(false);
        if (group) group->SetAlpha(1);
        ResetPos();
      });
}

// The widget pointers lead into the destroyed tree, so they are cleared with the root, and methods
// that check them then do nothing. `pet` is kept, and a second call finds no root to destroy.
void BattleSlot::DestroyView() {
  if (goRoot) {
    KillTweens(goRoot);
    engine::GameObject::Destroy(goRoot);
  }
  goRoot = nullptr;
  item_hover = item_select = effect_cut = effect_shield = item_add = item_cut = nullptr;
  txt_attack = txt_health = txt_tmp = nullptr;
  fix_hat = nullptr;
  img_icon = img_hat = img_buff = item_exp = img_exp = img_lv = effect_cut_img = effect_shield_img = nullptr;
}

}  // namespace battle
