#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/pages/common/cmd_args.h"
#include "client/pages/common/record_cmd_struct.h"
#include "client/pages/common/slot_type.h"
#include "engine/math/vector3.h"
#include "wire/Player.pb.h"
#include "wire/game_rules.h"

namespace engine {
class GameObject;
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace ui {
class UIBase;
}

namespace common {

// The view of one pet (or goods) on a row of slots, shared by the recruit and the battle
// pages: the numbers it shows and the animations of battles and skills. It decides nothing;
// the only numbers it changes itself are the shown `tmpatk` and `tmphealth`, by the amounts it
// is given. Derived views build the root and find the widgets (BuildView does both for the
// shared "UI/item_game" template). Main thread only.
class SlotBase {
 public:
  // The widgets of the slot view template kViewPath. Each is looked up by the one path of
  // WidgetTable(), which the build's view check reads too (recruit::SlotViewPaths).
  enum class Widget {
    Hover,
    Select,
    Freeze,
    Attack,
    Health,
    Floating,
    Icon,
    HatHolder,
    Hat,
    Tier,
    Buff,
    Exp,
    ExpFill,
    Level,
    Flash,
    AttackIcon,
    HealthIcon,
  };
  struct WidgetPath {
    Widget widget;
    const char* path;
  };
  static const std::vector<WidgetPath>& WidgetTable();
  static const char* PathOf(Widget widget);

  // Skill operations keep the shown attack and health within these bounds; a hurt has no
  // upper bound.
  static constexpr std::int32_t kMinStat = 0;
  static constexpr std::int32_t kMaxStat = wire::kStatCap;

  static constexpr const char* kViewPath = "UI/item_game";
  static constexpr const char* kGainMarkerPath = "UI/item_add";
  static constexpr const char* kLossMarkerPath = "UI/item_cut";
  static constexpr const char* kLightEffect = "Effect/CFX3_Hit_Light_C_Air";
  static constexpr const char* kSmokeEffect = "Effect/CFX3_Hit_SmokePuff";
  // Pooled effects are placed at this world depth, in front of the canvas plane.
  static constexpr float kEffectDepth = 95;

  SlotBase() = default;
  SlotBase(const SlotBase&) = delete;
  SlotBase& operator=(const SlotBase&) = delete;
  virtual ~SlotBase() = default;

  std::int32_t index = 0;
  std::optional<_Pet> pet;
  bool isArmy = false;
  engine::GameObject* goRoot = nullptr;
  SlotType slotType = SlotType::None;
  engine::GameObject* item_hover = nullptr;
  engine::GameObject* item_select = nullptr;
  engine::Text* txt_attack = nullptr;
  engine::Text* txt_health = nullptr;
  engine::Text* txt_tmp = nullptr;
  engine::RectTransform* fix_hat = nullptr;
  engine::Image* img_icon = nullptr;
  engine::Image* img_hat = nullptr;
  engine::Image* img_buff = nullptr;
  engine::Image* item_exp = nullptr;
  engine::Image* img_exp = nullptr;
  engine::Image* img_lv = nullptr;
  engine::GameObject* effect_cut = nullptr;
  engine::Image* effect_cut_img = nullptr;
  engine::GameObject* effect_shield = nullptr;
  engine::Image* effect_shield_img = nullptr;
  engine::GameObject* item_add = nullptr;
  engine::GameObject* item_cut = nullptr;
  engine::Vector3 oriPos{};

  // Virtual operations.
  virtual void Init(std::int32_t index, ui::UIBase* parent) = 0;
  // Shows `pet`, or empties the view when it is null.
  virtual void Refresh(const _Pet* pet) = 0;
  virtual void InitType(SlotType slot, bool army);
  // Back to the home position; visibility unchanged.
  virtual void ResetPos();
  virtual void Move(const RecordCmdStruct& cmd);
  // The source's icon copied onto this view, fading.
  virtual void Summon(SlotBase* target, const CmdArgs* arg, SlotBase* from);
  // The smoke effect at the icon.
  virtual void Faint();

  // Position and visibility.
  void InitPos(engine::Vector3 pos);
  void SetPos(engine::Vector3 pos);
  void SetActive(bool active);
  // To the front of its siblings.
  void SetLast();
  // No pet, then ResetPos().
  void SetEmpty();

  // Queries.
  const _Pet* IsValue() const { return pet ? &*pet : nullptr; }
  bool IsEqual(const std::string& guid) const { return pet && pet->guid() == guid; }
  bool IsEqual(std::uint32_t id) const { return pet && pet->id() == id; }

  // Battle animations. `num` of a hurt is the signed change (negative for damage).
  void Attack();
  void Hurt(std::int32_t num);
  void Reborn();
  void Shield(SlotBase* target, const CmdArgs& args, SlotBase* from);

  // Skill operations: `target` is this view, `from` the source (may be null: no flight).
  // A view without a pet, or a source given without a pet, shows nothing.
  void SkillAttack(SlotBase* target, std::int32_t num, SlotBase* from);
  void SkillHealth(SlotBase* target, std::int32_t num, SlotBase* from);
  void SkillTmpAtk(SlotBase* target, std::int32_t num, SlotBase* from);
  void SkillTmpHealth(SlotBase* target, std::int32_t num, SlotBase* from);
  void SkillDamage(SlotBase* target, std::int32_t num, SlotBase* from);
  // Attack raised by the source's shown attack times eff[2], at most kMaxStat.
  void SkillAtkMut(SlotBase* target, const std::vector<std::int32_t>& eff, SlotBase* from);
  void SkillShield();

  // Effects.
  void OnSkillEff();
  void OnEffectAdd(SlotBase* target, std::int32_t num, SlotBase* from);
  void OnEffectCut();
  void OnEffectHurt(SlotBase* target, SlotBase* from);
  void OnEffectShake();

  // The shown attack and health, 0 without a pet.
  std::int32_t ShownAttack() const;
  std::int32_t ShownHealth() const;

 protected:
  // Instantiates "UI/item_game" under `parent` keeping its placement, hidden, finds the shared
  // widgets and adds the hidden gain and loss markers. False when the template is missing.
  bool BuildView(engine::GameObject* parent);
  // The object of a widget of the template under `goRoot`, or null.
  engine::GameObject* Find(Widget widget) const;
  // Finds the shared widgets under `goRoot`.
  void FindWidgets();
  // A pooled effect at the icon's world x and y, at kEffectDepth.
  void PlaceEffect(const char* path) const;
  // Starts the buff icon's endless fade (0.8 to 0.35 and back) after stopping any running one.
  void PulseBuff();
  // The flying gain or loss marker from the source's root to the target's.
  void FlyMarker(engine::GameObject* marker, SlotBase* target, SlotBase* from);
  void ShowAttack();
  void ShowHealth();

 private:
  bool CanPlaySkill(const SlotBase* from) const;
  void AddAttack(std::int32_t num, std::int32_t max);
  void AddHealth(std::int32_t num);
};

}  // namespace common
