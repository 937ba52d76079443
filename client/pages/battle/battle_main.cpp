/*
 * Plays back a recorded battle turn by turn, then opens the settlement page if the end-of-battle
 * message has set the flag for it. Refresh copies the record and both line-ups from the session
 * data and places the pets; after that Update loads a turn, starts its commands in batches and
 * moves on once they have finished. Each command handler acts on the BattleSlot views in
 * entityList and reports completion, usually through a timer, which advances cmdIndex and
 * cmdCount. The timers capture this page, so they share one group that is deleted when the page is
 * hidden, refreshed, abandoned or destroyed, and replay_ tells callbacks of an earlier replay
 * apart. Pause and fast play work through the engine's global time scale, which OnHide and
 * AbandonBattle put back to 1.
 */
#include "client/pages/battle/battle_main.h"

#include <google/protobuf/util/json_util.h>

#include <fmt/format.h>

#include "client/audio/audio_manager.h"
#include "client/content/ko_pool_manager.h"
#include "client/foundation/timer.h"
#include "client/net/protocol.h"
#include "client/net/zo_network.h"
#include "client/pages/common/battle_effect.h"
#include "client/pages/common/give_up.h"
#include "client/session/data_manager.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_services.h"
#include "client/ui/ui_widgets.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "wire/game_rules.h"

namespace battle {

namespace {

constexpr const char* kSparks = "Effect/CFX4_Sparks_Explosion_B";
constexpr engine::Vector3 kSparksAt{0, 0.2f, 95};

std::string Text(const engine::Vector3& v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); }

// Log text of a command: its JSON form, or the name and raw arguments when the conversion fails,
// so the log line is written either way.
std::string TextForm(const RecordCmd& cmd) {
  std::string json;
  if (!google::protobuf::util::MessageToJsonString(cmd, &json).ok()) return cmd.cmd() + " " + cmd.args();
  return json;
}

void ClearClicks(engine::GameObject* button) {
  if (!button) return;
  if (auto* b = button->GetComponent<engine::Button>()) b->onClick().RemoveAllListeners();
}

const char* SideName(bool army) { return army ? "已" : "敌"; }

}  // namespace

BattleMain::BattleMain() {
  uiPath = "UI/battle_main";
  uiType = ui::UIType::Normal;
  using S = wire::SkillId;
  // OnCMD_Skill finishes a command that carries one of these skills at once, with no effect and no
  // delay.
  for (auto id : {S::Summon, S::SummonCopy, S::Reborn, S::SummonOfTier, S::BringBackFirst})
    ignoreSkill.push_back(static_cast<std::int32_t>(id));
}

// Pending timers hold `this`, so they have to go before the object does.
BattleMain::~BattleMain() { foundation::Timer::DeleteGroup(timers_); }

std::vector<ui::WidgetBinding> BattleMain::Widgets() {
  return {{"_bt_menu", &btn_menu},
          {"_bt_play", &btn_play},
          {"_bt_fast", &btn_fast},
          {"center/_left", &left},
          {"center/_right", &right}};
}

// The keys are matched against HandlerKey() in RunBatch, not against the raw command name. A key
// without an entry here is recorded as a fault and its command is skipped.
void BattleMain::InitEvent() {
  cmdActions["cmd_move"] = [this](common::RecordCmdStruct& c) { OnCMD_Move(c); };
  cmdActions["cmd_attack"] = [this](common::RecordCmdStruct& c) { OnCMD_Attack(c); };
  cmdActions["cmd_hurt"] = [this](common::RecordCmdStruct& c) { OnCMD_Hurt(c); };
  cmdActions["cmd_faint"] = [this](common::RecordCmdStruct& c) { OnCMD_Faint(c); };
  cmdActions["cmd_reborn"] = [this](common::RecordCmdStruct& c) { OnCMD_Reborn(c); };
  cmdActions["cmd_summon"] = [this](common::RecordCmdStruct& c) { OnCMD_Summon(c); };
  cmdActions["cmd_shield"] = [this](common::RecordCmdStruct& c) { OnCMD_Shield(c); };
  cmdActions["cmd_skill"] = [this](common::RecordCmdStruct& c) { OnCMD_Skill(c); };
  AddMsgHandler(net::Protocol::S2C_CHESS_ENDOFBATTLE, &BattleMain::S2C_CHESS_ENDOFBATTLE);
  AddMsgHandler(net::Protocol::S2C_CHESS_STARTTURN, &BattleMain::S2C_CHESS_STARTTURN);
  // The reconnect overlay runs on the scaled clock: a paused replay must not freeze it.
  uievents[net::ZoNetwork::kDisconnectEvent] = foundation::EventDispatcher(this, &BattleMain::OnNetworkDisconnect);
  uievents[common::kGameGivenUp] = foundation::EventDispatcher(this, &BattleMain::OnGameGivenUp);
}

void BattleMain::Init() {
  ui::AddClickListener(btn_play, [this] { OnClickPlay(); });
  ui::AddClickListener(btn_menu, [this] { OnClickMenu(); });
  ui::AddClickListener(btn_fast, [this] { OnClickFast(); });
}

// Undoes Init. The play and fast handlers are toggles, so two listeners on one button would cancel
// each other out.
void BattleMain::RemoveEvent() {
  ClearClicks(btn_play);
  ClearClicks(btn_menu);
  ClearClicks(btn_fast);
}

void BattleMain::OnShow() {
  audio::AudioManager::Instance()->PlayBGM("zhandou_BGM");
  // The battle opens over the lobby, which a fade would show through: it covers the screen
  // from its first frame.
  if (auto* group = gameObject ? gameObject->GetComponent<engine::CanvasGroup>() : nullptr) {
    // A fade still running would overwrite the alpha set on the next line, so it is ended first.
    engine::tween::Tweens::Kill(group);
    group->SetAlpha(1);
  }
}

void BattleMain::OnHide() {
  // Left (back, the next round, the end of the game): the replay stops where it stands, and
  // neither its last command nor the settlement may follow onto another page.
  foundation::Timer::DeleteGroup(timers_);
  timers_ = 0;
  isUpdate = false;
  // The time scale is global: a replay left while paused would otherwise leave the next page at 0.
  engine::Time::SetTimeScale(1);
}

void BattleMain::OnNetworkDisconnect(foundation::EventParams) {
  // The reconnect overlay needs the clock at its pace: the replay plays on at 1, and the
  // buttons say so.
  isPlay = true;
  isFast = false;
  ApplyTimeScale();
  ShowPlayState();
}

void BattleMain::OnGameGivenUp(foundation::EventParams) {
  AbandonBattle();
  ui::UIManager::Instance()->ClosePage(ui::UIPanleName::battle_main);
}

// Pause wins over fast: with both set the scale is 0, and resuming returns to kFastScale because
// isFast is kept.
float BattleMain::TimeScale() const { return !isPlay ? 0.0f : isFast ? kFastScale : 1.0f; }

void BattleMain::ApplyTimeScale() const { engine::Time::SetTimeScale(TimeScale()); }

void BattleMain::ShowPlayState() {
  if (btn_play) {
    if (auto* icon = btn_play->Find("icon_play")) icon->SetActive(!isPlay);
    if (auto* icon = btn_play->Find("icon_pause")) icon->SetActive(isPlay);
  }
  if (btn_fast) {
    if (auto* icon = btn_fast->Find("icon_fast")) icon->SetActive(isFast);
  }
}

// Logs each distinct text once per replay; Refresh empties faults_. RunBatch and the handlers may
// therefore report the same fault repeatedly without flooding the log.
void BattleMain::RecordFault(const std::string& text) {
  if (faults_.insert(text).second) engine::Log::Error("battle record: {}", text);
}

void BattleMain::ClearBattle() {
  for (auto& [guid, view] : entityList) view->DestroyView();
  entityList.clear();
}

// Restarts the replay from turn 1. The old views and timers go first, and the counters are reset
// together with cmdList, because cmdCount must equal the number of entries in cmdList from
// cmdIndex onwards.
void BattleMain::Refresh(const std::any&) {
  ClearBattle();
  foundation::Timer::DeleteGroup(timers_);
  timers_ = foundation::Timer::NewGroup();
  // Makes any callback that captured the earlier number do nothing.
  ++replay_;
  faults_.clear();
  cmdIndex = 0;
  cmdCount = 0;
  isUpdate = true;
  isNext = true;
  battleIndex = 1;
  isPlay = true;
  isFast = false;
  ApplyTimeScale();
  ShowPlayState();

  const auto& data = *session::DataManager::Instance()->playerData;
  battleRecord.clear();
  for (const auto& [turn, list] : data.battleCmds.cmds()) battleRecord[turn] = list;
  cmdList.clear();
  const auto army = data.armyPet;
  const auto enemy = data.enemyPet;
  camp = data.camp;

  auto* root = &gameObject->transform();
  // Slots count from 1, so the position arrays are indexed 1..kSlots. They must be filled before
  // PlaceArmy reads them.
  for (int i = 1; i <= kSlots; ++i) {
    const auto k = static_cast<std::size_t>(i);
    for (auto [side, world, local] :
         {std::tuple{left, &posArmy, &posArmyLocal}, std::tuple{right, &posEnemy, &posEnemyLocal}}) {
      auto* item = side ? side->Find(fmt::format("item_{}", i)) : nullptr;
      // A missing item leaves that slot's stored position as it was.
      if (!item) continue;
      (*world)[k] = item->transform().position();
      (*local)[k] = root->InverseTransformPoint((*world)[k]);
      engine::Log::Info("第{}position{}", i, Text((*world)[k]));
      engine::Log::Info("第{}InverseTransformPoint{}", i, Text((*local)[k]));
    }
  }
  // Shared by both calls, so a guid listed on both sides stands only with the army, which is
  // placed first.
  std::set<std::string> placed;
  PlaceArmy(army, true, placed);
  PlaceArmy(enemy, false, placed);
}

// Puts one side's pets on their slots and registers each view under its guid, the key by which
// commands find it. A bad slot or a repeated guid drops that pet alone; the rest are still placed.
void BattleMain::PlaceArmy(const std::map<std::uint32_t, _Pet>& pets, bool army, std::set<std::string>& placed) {
  const char* side = army ? "army" : "enemy";
  if (pets.size() > static_cast<std::size_t>(kSlots)) {
    RecordFault(fmt::format("the {} has {} pets, at most {} take the field", side, pets.size(), kSlots));
  }
  for (const auto& [slot, pet] : pets) {
    if (slot < 1 || slot > static_cast<std::uint32_t>(kSlots)) {
      RecordFault(fmt::format("{} slot {} is outside 1..{}", side, slot, kSlots));
      continue;
    }
    if (!placed.insert(pet.guid()).second) {
      RecordFault(fmt::format("pet {} stands twice on the field; its first place is kept", pet.guid()));
      continue;
    }
    auto view = std::make_unique<BattleSlot>();
    view->Init(static_cast<std::int32_t>(slot), this);
    view->InitPos((army ? posArmy : posEnemy)[slot]);
    view->InitType(common::SlotType::Army, army);
    view->Refresh(&pet);
    entityList[pet.guid()] = std::move(view);
  }
}

// Turns must be numbered from 1 without a gap: with turns 1, 2 and 4 recorded, the lookup of 3
// fails and the replay ends after turn 2.
std::optional<RecordCmdList> BattleMain::NextTurn() {
  auto it = battleRecord.find(battleIndex);
  if (it == battleRecord.end()) return std::nullopt;
  ++battleIndex;
  return it->second;
}

// Does one step per call: load a turn, notice that the turn is finished, or try to start a batch.
// A turn whose cmdCount is 0 sets isNext, and the following call loads the next one.
void BattleMain::Update(float) {
  if (!isUpdate) return;
  if (isNext) {
    isNext = false;
    if (auto list = NextTurn()) {
      LoadTurn(*list);
      return;
    }
    // Stops further updates, so the end timer is armed only once. The delay leaves the last
    // command's result on screen before EndReplay clears the field.
    isUpdate = false;
    const int replay = replay_;
    foundation::Timer::AddToGroup(timers_, kEndDelay, [this, replay] {
      if (replay == replay_) EndReplay();
      return false;
    });
    return;
  }
  if (cmdCount <= 0) {
    isNext = true;
    return;
  }
  RunBatch();
}

// Appends to cmdList without clearing it, since cmdIndex runs on through the whole replay. If one
// of five commands does not parse, cmdList grows by 4 and cmdCount ends at 4, so the turn can
// still finish.
void BattleMain::LoadTurn(const RecordCmdList& list) {
  cmdCount = list.cmds_size();
  for (const auto& cmd : list.cmds()) {
    engine::Log::Info("record  {}", TextForm(cmd));
    std::string error;
    auto record = common::RecordCmdStruct::From(cmd, &error);
    if (!record) {
      // Finished at once, shown as nothing.
      RecordFault(fmt::format("arguments of {} do not parse: {}", cmd.cmd(), error));
      --cmdCount;
      continue;
    }
    cmdList.push_back(std::move(*record));
  }
}

// Starts the run of neighbouring commands that share a name, so three hurts in a row play together
// rather than one after another. Update calls this again while they run; the entry at cmdIndex is
// then Doing, and the loop ends at once. The next batch starts only when cmdIndex has passed the
// whole run.
void BattleMain::RunBatch() {
  if (cmdIndex < 0 || cmdIndex >= static_cast<std::int32_t>(cmdList.size())) {
    // Counts that disagree with the list would otherwise wait for ever.
    RecordFault(fmt::format("command {} of {} is missing; the turn ends", cmdIndex, cmdList.size()));
    cmdIndex = static_cast<std::int32_t>(cmdList.size());
    cmdCount = 0;
    return;
  }
  const std::string name = cmdList[static_cast<std::size_t>(cmdIndex)].cmd;
  // The loop keeps its own position because Complete may move cmdIndex during it.
  for (std::size_t p = static_cast<std::size_t>(cmdIndex); p < cmdList.size(); ++p) {
    auto& cmd = cmdList[p];
    if (cmd.state != common::CmdState::Wait || cmd.cmd != name) break;
    auto action = cmdActions.find(cmd.HandlerKey());
    if (action == cmdActions.end()) {
      RecordFault(fmt::format("unknown command {}", cmd.cmd));
      // Marked before completing, or a later call could find the entry in Wait and count it a
      // second time.
      cmd.state = common::CmdState::Doing;
      Complete();
      continue;
    }
    cmd.state = common::CmdState::Doing;
    action->second(cmd);
  }
}

// Counts finished commands, not particular ones. If a batch holds entries 4, 5 and 6 and 5
// finishes first, cmdIndex becomes 5 while 4 still runs; it reaches 7, the next batch, only after
// all three have completed. Each started command must therefore complete exactly once.
void BattleMain::Complete() {
  ++cmdIndex;
  --cmdCount;
}

void BattleMain::CompleteAfter(float delay) {
  const int replay = replay_;
  foundation::Timer::AddToGroup(timers_, delay, [this, replay] {
    // A timer of an earlier replay never moves this one's counters.
    if (replay == replay_) Complete();
    return false;
  });
}

// onReplayEnd runs before the views are destroyed, so it can still look at the final field.
void BattleMain::EndReplay() {
  if (onReplayEnd) onReplayEnd(*this);
  ClearBattle();
  // A menu left open would lie dimmed under the settlement, and come back when it closes.
  ui::UIManager::Instance()->ClosePage(ui::UIPanleName::battle_setting);
  if (canOpenSettle) ui::UIManager::Instance()->OpenPage(ui::UIPanleName::battle_settle);
}

// Ends the battle for good: unlike OnHide it also removes the views, cancels the pending
// settlement and outdates the callbacks. onReplayEnd is not called.
void BattleMain::AbandonBattle() {
  canOpenSettle = false;
  foundation::Timer::DeleteGroup(timers_);
  timers_ = 0;
  ++replay_;
  isUpdate = false;
  ClearBattle();
  engine::Time::SetTimeScale(1);
}

// Returns a pointer owned by entityList, or null for an unknown guid, which is logged once per
// replay. Callers must check it, and must not keep it past ClearBattle or a summon that replaces
// the view.
BattleSlot* BattleMain::GetEntity(const std::string& guid) {
  auto it = entityList.find(guid);
  if (it != entityList.end()) return it->second.get();
  if (faults_.insert("entity " + guid).second) engine::Log::Error("cannot find entity : {}", guid);
  return nullptr;
}

// Null for a slot outside 1..kSlots, which callers use as their range check.
const engine::Vector3* BattleMain::SlotPosition(std::uint32_t petCamp, std::int32_t slot) const {
  if (slot < 1 || slot > kSlots) return nullptr;
  return &(IsArmySide(petCamp) ? posArmy : posEnemy)[static_cast<std::size_t>(slot)];
}

void BattleMain::OnCMD_Move(common::RecordCmdStruct& cmd) {
  if (auto* view = GetEntity(cmd.args.from)) {
    if (cmd.args.curindex < 1 || cmd.args.curindex > kSlots) {
      RecordFault(fmt::format("move of {} to slot {} is outside 1..{}", cmd.args.from, cmd.args.curindex, kSlots));
    } else {
      view->Move(cmd);
    }
  }
  // Reached for a missing pet or a bad slot too: a command that never completed would hold up its
  // turn for ever.
  CompleteAfter(kMoveDelay);
}

void BattleMain::OnCMD_Attack(common::RecordCmdStruct& cmd) {
  auto* from = GetEntity(cmd.args.from);
  auto* to = GetEntity(cmd.args.to);
  if (from && to) {
    from->Attack();
    to->Attack();
    ui::PlaySoundEffect("gongji_pet");
  } else {
    engine::Log::Error("cannot find entity --attack");
  }
  if (auto* sparks = content::KoPoolManager::Instance()->Get(kSparks)) sparks->transform().SetPosition(kSparksAt);
  CompleteAfter(kAttackDelay);
}

void BattleMain::OnCMD_Hurt(common::RecordCmdStruct& cmd) {
  if (auto* view = GetEntity(cmd.args.to)) view->Hurt(cmd.args.num);
  CompleteAfter(kHurtDelay);
}

// The view stays in entityList, because OnCMD_Reborn looks the pet up there by guid.
void BattleMain::OnCMD_Faint(common::RecordCmdStruct& cmd) {
  if (auto* view = GetEntity(cmd.args.to)) {
    const std::string name = view->pet ? view->pet->name() : "";
    engine::Log::Info("-----------faint--{}方 {} 死亡 -> {}", SideName(view->isArmy), name, cmd.args.to);
    view->Faint();
  }
  CompleteAfter(kFaintDelay);
}

void BattleMain::OnCMD_Reborn(common::RecordCmdStruct& cmd) {
  const auto& pet = cmd.args.pet;
  BattleSlot* view = pet ? GetEntity(pet->guid()) : nullptr;
  if (!pet) RecordFault("reborn without a pet");
  if (view) {
    view->Refresh(&*pet);
    // The slot comes from the command's arguments here, whereas a summon takes it from the pet.
    // With a bad slot the pet is still revived, without being moved.
    if (const auto* at = SlotPosition(pet->camp(), cmd.args.slot)) {
      view->SetPos(*at);
    } else {
      RecordFault(fmt::format("reborn of {} at slot {} is outside 1..{}", pet->guid(), cmd.args.slot, kSlots));
    }
    view->Reborn();
    engine::Log::Info("-----------reborn--{}方 {} 复活", SideName(IsArmySide(pet->camp())), pet->name());
  }
  CompleteAfter(kRebornDelay);
}

void BattleMain::OnCMD_Summon(common::RecordCmdStruct& cmd) {
  const auto& pet = cmd.args.pet;
  if (!pet) {
    RecordFault("summon without a pet");
  } else if (const auto* at = SlotPosition(pet->camp(), static_cast<std::int32_t>(pet->slot()))) {
    const bool army = IsArmySide(pet->camp());
    auto view = std::make_unique<BattleSlot>();
    view->Init(static_cast<std::int32_t>(pet->slot()), this);
    view->InitPos(*at);
    view->InitType(common::SlotType::Army, army);
    view->Refresh(&*pet);
    // Looked up before the new view is stored: if the source has the same guid as the summoned
    // pet, this finds the old view, which still exists while Summon runs.
    auto* source = GetEntity(cmd.args.from);
    view->Summon(view.get(), &cmd.args, source);
    engine::Log::Info("cmd.args.pet.Camp {}   camp  {}", pet->camp(), camp);
    auto& slot = entityList[pet->guid()];
    // A guid already on the field: the view it replaces goes.
    if (slot) slot->DestroyView();
    // The lookup above creates an empty entry for a new guid. It must be filled, since ClearBattle
    // dereferences every entry.
    slot = std::move(view);
  } else {
    RecordFault(fmt::format("summon of {} at slot {} is outside 1..{}", pet->guid(), pet->slot(), kSlots));
  }
  CompleteAfter(kSummonDelay);
}

void BattleMain::OnCMD_Shield(common::RecordCmdStruct& cmd) {
  if (auto* view = GetEntity(cmd.args.to)) {
    // A shield may have no source; skipping the lookup keeps an empty guid from being logged as a
    // missing entity.
    auto* from = cmd.args.from.empty() ? nullptr : GetEntity(cmd.args.from);
    view->Shield(view, cmd.args, from);
  }
  CompleteAfter(kShieldDelay);
}

// One ignored skill among the effects ends the whole command, including its other effects.
// Otherwise each effect is applied to each target found on the field; the source may be null.
void BattleMain::OnCMD_Skill(common::RecordCmdStruct& cmd) {
  const auto& effs = cmd.args.effs;
  for (const auto& e : effs) {
    if (e.size() >= 2 && e[0] == static_cast<std::int32_t>(wire::EffectKind::Skill) &&
        std::find(ignoreSkill.begin(), ignoreSkill.end(), e[1]) != ignoreSkill.end()) {
      Complete();
      return;
    }
  }
  const auto handlers = common::BattleEffect::Instance().Get(effs);
  auto* source = GetEntity(cmd.args.from);
  for (std::size_t e = 0; e < handlers.size(); ++e) {
    for (const auto& guid : cmd.args.targets) {
      // handlers and effs are read by the same index, so Get has to return its handlers in the
      // order of the effects.
      if (auto* target = GetEntity(guid)) handlers[e](target, &effs[e], source);
    }
  }
  CompleteAfter(kSkillDelay);
}

void BattleMain::OnClickPlay() {
  isPlay = !isPlay;
  ApplyTimeScale();
  ShowPlayState();
}

void BattleMain::OnClickFast() {
  isFast = !isFast;
  ApplyTimeScale();
  ShowPlayState();
}

void BattleMain::OnClickMenu() { ui::UIManager::Instance()->OpenPage(ui::UIPanleName::battle_setting); }

// Only sets a flag; EndReplay reads it, so the settlement waits until the replay has played out.
void BattleMain::S2C_CHESS_ENDOFBATTLE(int, const net::MessagePtr&) { canOpenSettle = true; }

void BattleMain::S2C_CHESS_STARTTURN(int, const net::MessagePtr&) { canOpenSettle = false; }

}  // namespace battle
