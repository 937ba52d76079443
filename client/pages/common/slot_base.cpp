/*
 * Builds the view of one slot, finds its widgets by path and plays attacks, hurts and skills on it
 * with tweens. BuildView fills the widget pointers; one that the template lacks stays null, and
 * the methods skip its part. Stat changes go into the slot's own `pet` first, and ShowAttack or
 * ShowHealth then writes the text. Skill methods that change a stat check for a pet before they
 * do, and pass the source on as the start of a flying marker. InitPos stores the position that
 * ResetPos returns to.
 */
#include "client/pages/common/slot_base.h"

#include <algorithm>

#include "client/content/ko_loader.h"
#include "client/content/ko_pool_manager.h"
#include "client/ui/extension_methods.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tweens.h"
#include "engine/tween/value_tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/view/instantiate.h"

namespace common {

namespace tw = engine::tween;

namespace {

// Null for a missing object as well as a missing component, so the result of Find can be passed
// straight in.
template <typename T>
T* Part(engine::GameObject* go) {
  return go ? go->GetComponent<T>() : nullptr;
}

// A flash that comes during another kills the running fade and starts again from full white. The
// object stays active afterwards, with its image faded to nothing.
void Flash(engine::GameObject* flash, engine::Image* image, float duration) {
  if (flash) flash->SetActive(true);
  if (!image) return;
  tw::Tweens::Kill(image);
  image->SetColor(engine::Color::white());
  tw::Fade(*image, 0, duration);
}

// Takes 64-bit values so that callers can add a signed change to an unsigned stat without wrapping
// before the limits apply.
std::int32_t Clamp(std::int64_t value, std::int64_t low, std::int64_t high) {
  return static_cast<std::int32_t>(std::clamp(value, low, high));
}

}  // namespace

void SlotBase::InitType(SlotType slot, bool army) {
  isArmy = army;
  slotType = slot;
}

void SlotBase::ResetPos() {
  if (goRoot) goRoot->transform().SetPosition(oriPos);
}

void SlotBase::Move(const RecordCmdStruct&) {}

// Shakes this icon and lays a half-size copy of the source's icon over the view, which fades for
// 1.5 s and is then destroyed.
void SlotBase::Summon(SlotBase*, const CmdArgs*, SlotBase* from) {
  if (img_icon) tw::ShakeRotation(img_icon->gameObject()->transform(), 0.3f, 15, 10, 90, true);
  if (!goRoot || !from || !from->img_icon) return;
  auto* copy = engine::Instantiate(from->img_icon->gameObject(), goRoot);
  copy->transform().SetAnchoredPosition3D(oriPos);
  copy->transform().SetLocalScale({0.5f, 0.5f, 1});
  auto* image = copy->GetComponent<engine::Image>();
  if (!image) {
    // Without an image there is no fade, and so no completion that would remove the copy.
    engine::GameObject::Destroy(copy);
    return;
  }
  tw::Fade(*image, 0.4f, 1.5f).OnComplete([copy] { engine::GameObject::Destroy(copy); });
}

void SlotBase::Faint() { PlaceEffect(kSmokeEffect); }

// Sets the home position; SetPos alone moves the view and leaves the home as it was.
void SlotBase::InitPos(engine::Vector3 pos) {
  oriPos = pos;
  SetPos(pos);
}

void SlotBase::SetPos(engine::Vector3 pos) {
  if (goRoot) goRoot->transform().SetPosition(pos);
}

void SlotBase::SetActive(bool active) {
  if (goRoot) goRoot->SetActive(active);
}

void SlotBase::SetLast() {
  if (goRoot) goRoot->SetAsLastSibling();
}

void SlotBase::SetEmpty() {
  pet.reset();
  ResetPos();
}

void SlotBase::Attack() {
  if (!img_icon) return;
  auto& icon = img_icon->gameObject()->transform();
  // Starts from a fixed point, so an attack does not build on where the last one left the icon.
  icon.SetAnchoredPosition({0, 35.6f});
  // The army lunges to the right and the enemy to the left; InBack draws back a little first.
  tw::MoveAnchored3D(icon, {isArmy ? 50.0f : -50.0f, 35.6f, 0}, 0.2f).SetEase(engine::tween::Ease::InBack);
  tw::ShakeRotation(icon, 0.3f, 15, 10, 90, true);
}

void SlotBase::Hurt(std::int32_t num) {
  if (pet) {
    // `num` is added, so a loss is negative: health 5 with -3 becomes 2, if that is within the
    // limits. Unlike AddHealth, the upper limit here is not kMaxStat.
    pet->set_tmphealth(static_cast<std::uint32_t>(Clamp(std::int64_t{pet->tmphealth()} + num, kMinStat, INT32_MAX)));
    ShowHealth();
  }
  if (txt_tmp) {
    txt_tmp->SetText(std::to_string(num));
    auto& rect = txt_tmp->gameObject()->transform();
    // The previous number's completion would otherwise blank the new text halfway up.
    tw::Tweens::Kill(&rect);
    rect.SetAnchoredPosition({0, 95});
    auto* text = txt_tmp;
    tw::MoveAnchored3D(rect, {0, 200, 0}, 1).OnComplete([text] { text->SetText(""); });
  }
  OnEffectCut();
}

void SlotBase::Reborn() { PlaceEffect(kLightEffect); }

void SlotBase::Shield(SlotBase*, const CmdArgs& args, SlotBase*) {
  // Only a `times` of exactly 1 hides the icon; a missing key reads as 0 and leaves it.
  if (args.times == 1 && img_buff) img_buff->gameObject()->SetActive(false);
}

// A missing source is accepted, but a source view whose pet is gone is not.
bool SlotBase::CanPlaySkill(const SlotBase* from) const { return pet && (!from || from->pet); }

// Reads `pet` unchecked, as AddHealth does: the caller has to have passed CanPlaySkill.
void SlotBase::AddAttack(std::int32_t num, std::int32_t max) {
  pet->set_tmpatk(static_cast<std::uint32_t>(Clamp(std::int64_t{pet->tmpatk()} + num, kMinStat, max)));
  ShowAttack();
}

void SlotBase::AddHealth(std::int32_t num) {
  pet->set_tmphealth(static_cast<std::uint32_t>(Clamp(std::int64_t{pet->tmphealth()} + num, kMinStat, kMaxStat)));
  ShowHealth();
}

// The stat changes on this slot; `target` only tells the marker where to land.
void SlotBase::SkillAttack(SlotBase* target, std::int32_t num, SlotBase* from) {
  if (!CanPlaySkill(from)) return;
  AddAttack(num, kMaxStat);
  OnEffectAdd(target, num, from);
}

void SlotBase::SkillTmpAtk(SlotBase* target, std::int32_t num, SlotBase* from) { SkillAttack(target, num, from); }

void SlotBase::SkillHealth(SlotBase* target, std::int32_t num, SlotBase* from) {
  if (!CanPlaySkill(from)) return;
  AddHealth(num);
  OnEffectAdd(target, num, from);
}

void SlotBase::SkillTmpHealth(SlotBase* target, std::int32_t num, SlotBase* from) { SkillHealth(target, num, from); }

// Only the marker flies here; the health shown goes down in Hurt.
void SlotBase::SkillDamage(SlotBase* target, std::int32_t, SlotBase* from) {
  if (!CanPlaySkill(from)) return;
  OnEffectHurt(target, from);
}

void SlotBase::SkillAtkMut(SlotBase*, const std::vector<std::int32_t>& eff, SlotBase* from) {
  if (!pet || !from || !from->pet || eff.size() < 3) return;
  // The source's attack times the third value: a source of 4 and a factor of 2 add 8, so an attack
  // of 3 becomes 11, if the limits allow it. The product is taken in 64 bits.
  const std::int64_t gain = std::int64_t{from->pet->tmpatk()} * eff[2];
  pet->set_tmpatk(static_cast<std::uint32_t>(Clamp(std::int64_t{pet->tmpatk()} + gain, kMinStat, kMaxStat)));
  ShowAttack();
  OnSkillEff();
}

void SlotBase::SkillShield() { Flash(effect_shield, effect_shield_img, 1); }

void SlotBase::OnSkillEff() { PlaceEffect(kLightEffect); }

void SlotBase::OnEffectAdd(SlotBase* target, std::int32_t num, SlotBase* from) {
  // A gain of zero or less shows no marker, though the caller has already applied it to the stat.
  if (num <= 0) return;
  OnEffectShake();
  FlyMarker(item_add, target, from);
}

void SlotBase::OnEffectCut() {
  Flash(effect_cut, effect_cut_img, 0.7f);
  if (img_icon) tw::ShakePosition(img_icon->gameObject()->transform(), 0.5f, 10, 10, 90, false, true);
}

void SlotBase::OnEffectHurt(SlotBase* target, SlotBase* from) { FlyMarker(item_cut, target, from); }

void SlotBase::OnEffectShake() {
  if (img_icon) tw::ShakePosition(img_icon->gameObject()->transform(), 0.5f, 10, 10, 90, false, true);
}

std::int32_t SlotBase::ShownAttack() const { return pet ? static_cast<std::int32_t>(pet->tmpatk()) : 0; }
std::int32_t SlotBase::ShownHealth() const { return pet ? static_cast<std::int32_t>(pet->tmphealth()) : 0; }

bool SlotBase::BuildView(engine::GameObject* parent) {
  goRoot = content::KoLoader::Instance()->Instantiate(kViewPath, parent);
  if (!goRoot) return false;
  // Hidden until a pet is shown on it.
  goRoot->SetActive(false);
  FindWidgets();
  auto* loader = content::KoLoader::Instance();
  item_add = loader->Instantiate(kGainMarkerPath, goRoot);
  item_cut = loader->Instantiate(kLossMarkerPath, goRoot);
  // A marker that fails to load does not fail the build; FlyMarker checks for null. Both hang
  // under the root and go when it is destroyed.
  for (auto* marker : {item_add, item_cut}) {
    if (marker) marker->SetActive(false);
  }
  return true;
}

// Paths start at the root and name each parent on the way, so moving a widget in the template
// means changing its path here.
const std::vector<SlotBase::WidgetPath>& SlotBase::WidgetTable() {
  static const std::vector<WidgetPath> table = {
      {Widget::Hover, "_item_hover"},
      {Widget::Select, "_item_select"},
      {Widget::Freeze, "_item_freeze"},
      {Widget::Attack, "_txt_attack"},
      {Widget::Health, "_txt_health"},
      {Widget::Floating, "_txt_tmp"},
      {Widget::Icon, "_img_icon"},
      {Widget::HatHolder, "_img_icon/_fix_hat"},
      {Widget::Hat, "_img_icon/_fix_hat/_img_hat"},
      {Widget::Tier, "_img_quality"},
      {Widget::Buff, "_img_buff"},
      {Widget::Exp, "_item_exp"},
      {Widget::ExpFill, "_item_exp/_img_exp"},
      {Widget::Level, "_item_exp/_img_lv"},
      {Widget::Flash, "effect_cut"},
      {Widget::AttackIcon, "icon_atk"},
      {Widget::HealthIcon, "icon_health"},
  };
  return table;
}

const char* SlotBase::PathOf(Widget widget) {
  for (const auto& entry : WidgetTable()) {
    if (entry.widget == widget) return entry.path;
  }
  return "";
}

engine::GameObject* SlotBase::Find(Widget widget) const { return goRoot ? goRoot->Find(PathOf(widget)) : nullptr; }

void SlotBase::FindWidgets() {
  item_hover = Find(Widget::Hover);
  item_select = Find(Widget::Select);
  txt_attack = Part<engine::Text>(Find(Widget::Attack));
  txt_health = Part<engine::Text>(Find(Widget::Health));
  txt_tmp = Part<engine::Text>(Find(Widget::Floating));
  if (auto* holder = Find(Widget::HatHolder)) fix_hat = &holder->transform();
  img_hat = Part<engine::Image>(Find(Widget::Hat));
  img_icon = Part<engine::Image>(Find(Widget::Icon));
  img_buff = Part<engine::Image>(Find(Widget::Buff));
  item_exp = Part<engine::Image>(Find(Widget::Exp));
  img_exp = Part<engine::Image>(Find(Widget::ExpFill));
  img_lv = Part<engine::Image>(Find(Widget::Level));
  // One flash serves both the cut and the shield.
  effect_cut = effect_shield = Find(Widget::Flash);
  effect_cut_img = effect_shield_img = effect_cut ? effect_cut->GetComponent<engine::Image>() : nullptr;
}

void SlotBase::PlaceEffect(const char* path) const {
  if (!img_icon) return;
  auto* effect = content::KoPoolManager::Instance()->Get(path);
  if (!effect) return;
  // Only x and y come from the icon; the depth is fixed.
  const auto at = img_icon->gameObject()->transform().position();
  effect->transform().SetPosition({at.x, at.y, kEffectDepth});
}

void SlotBase::PulseBuff() {
  if (!img_buff) return;
  // Killed first, so that repeated calls do not stack endless loops on one image. The alpha then
  // swings between 0.8 and 0.35.
  tw::Tweens::Kill(img_buff);
  img_buff->SetColor(engine::Color::white().WithAlpha(0.8f));
  tw::Fade(*img_buff, 0.35f, 0.8f).SetLoops(-1, tw::LoopType::Yoyo);
}

void SlotBase::FlyMarker(engine::GameObject* marker, SlotBase* target, SlotBase* from) {
  if (!marker || !goRoot || !from || !from->goRoot) return;
  // A target without a view makes the marker land on this slot.
  SlotBase* end = target && target->goRoot ? target : this;
  ui::UIManager::Instance()->SetAnchor(marker, goRoot);
  marker->SetActive(true);
  // Both ends are read once, so the marker does not follow a view that moves during the flight.
  const engine::Vector3 start = from->goRoot->transform().position();
  const engine::Vector3 stop = end->goRoot->transform().position();
  auto& rect = marker->transform();
  // Each slot has one marker of a kind, so a new flight replaces the one still running.
  tw::Tweens::Kill(&rect);
  // A value tween knows no object by itself: the target lets the kill above find it, and the link
  // ties it to the marker for KillLinked.
  tw::FloatTo(0, 1, 0.5f,
              [&rect, start, stop](float t) { rect.SetPosition(ui::ExtensionMethods::Parabola(start, stop, 1.5f, t)); })
      .SetEase(tw::Ease::InSine)
      .SetTarget(&rect)
      .SetLink(marker)
      .OnComplete([marker] { marker->SetActive(false); });
}

void SlotBase::ShowAttack() {
  // Without a pet the old text stays, so hiding the view is up to the caller.
  if (txt_attack && pet) txt_attack->SetText(std::to_string(pet->tmpatk()));
}

void SlotBase::ShowHealth() {
  if (txt_health && pet) txt_health->SetText(std::to_string(pet->tmphealth()));
}

}  // namespace common
