#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/foundation/event_params.h"
#include "client/net/network_bridge.h"
#include "client/pages/battle/battle_slot.h"
#include "client/pages/common/record_cmd_struct.h"
#include "client/ui/ui_base.h"
#include "engine/math/vector3.h"
#include "wire/Player.pb.h"

namespace battle {

// The battle page ("game.battle_main"): plays the server's battle record turn by turn on the
// two armies, the player's on the left and the opponent's on the right, and opens the
// settlement when it is over. It computes nothing of the battle; the views only show the
// commands. Commands of one name that follow each other run together; each one completes after
// its delay on the scaled clock.
class BattleMain : public ui::UIBase {
 public:
  static constexpr float kMoveDelay = 0.3f;
  static constexpr float kAttackDelay = 0.25f;
  static constexpr float kHurtDelay = 0.5f;
  static constexpr float kFaintDelay = 0.8f;
  static constexpr float kRebornDelay = 0.8f;
  static constexpr float kSummonDelay = 0.8f;
  static constexpr float kShieldDelay = 0.8f;
  static constexpr float kSkillDelay = 0.8f;
  // From the end of the last turn to the settlement.
  static constexpr float kEndDelay = 1;
  static constexpr float kFastScale = 2;
  static constexpr int kSlots = 5;

  using CmdAction = std::function<void(common::RecordCmdStruct& cmd)>;

  BattleMain();
  ~BattleMain() override;

  engine::GameObject* btn_menu = nullptr;
  engine::GameObject* btn_play = nullptr;
  engine::GameObject* btn_fast = nullptr;
  engine::GameObject* left = nullptr;
  engine::GameObject* right = nullptr;
  bool isPlay = true;
  bool isFast = false;
  bool isUpdate = false;
  bool isNext = false;
  std::vector<std::int32_t> ignoreSkill;
  std::map<std::uint32_t, RecordCmdList> battleRecord;
  std::uint32_t battleIndex = 1;
  std::vector<common::RecordCmdStruct> cmdList;
  std::int32_t cmdIndex = 0;
  std::int32_t cmdCount = 0;
  std::map<std::string, std::unique_ptr<BattleSlot>> entityList;
  std::array<engine::Vector3, kSlots + 1> posArmy{}, posEnemy{}, posArmyLocal{}, posEnemyLocal{};
  std::map<std::string, CmdAction> cmdActions;
  bool canOpenSettle = false;
  std::uint32_t camp = 0;
  // Runs when a replay has played its last turn, before its views go; for tools that check a
  // record's end.
  std::function<void(BattleMain&)> onReplayEnd;

  std::vector<ui::WidgetBinding> Widgets() override;

  void InitEvent() override;
  void Init() override;
  // Sets the field up from the session's armies and record and starts the replay.
  void Refresh(const std::any& data) override;
  void OnShow() override;
  void OnHide() override;
  void Update(float dt) override;
  void RemoveEvent() override;

  // Destroys every view once and empties the field.
  void ClearBattle();
  std::optional<RecordCmdList> NextTurn();
  // The view of a pet on the field; logs and gives none when there is none.
  BattleSlot* GetEntity(const std::string& guid);
  void OnClickPlay();
  void OnClickFast();
  void OnClickMenu();
  // The player left the game: the replay, its timers and the switch to it stop, and no
  // settlement follows.
  void AbandonBattle();

  // Each replay's number; the timers of one replay never act on another.
  int replayNumber() const { return replay_; }
  // The timer group of the running replay.
  int timerGroup() const { return timers_; }
  // The time scale the page's state asks for: paused 0, fast 2, otherwise 1.
  float TimeScale() const;

  void OnCMD_Move(common::RecordCmdStruct& cmd);
  void OnCMD_Attack(common::RecordCmdStruct& cmd);
  void OnCMD_Hurt(common::RecordCmdStruct& cmd);
  void OnCMD_Faint(common::RecordCmdStruct& cmd);
  void OnCMD_Reborn(common::RecordCmdStruct& cmd);
  void OnCMD_Summon(common::RecordCmdStruct& cmd);
  void OnCMD_Shield(common::RecordCmdStruct& cmd);
  void OnCMD_Skill(common::RecordCmdStruct& cmd);

  void S2C_CHESS_ENDOFBATTLE(int code, const net::MessagePtr& message);
  void S2C_CHESS_STARTTURN(int code, const net::MessagePtr& message);

 private:
  void PlaceArmy(const std::map<std::uint32_t, _Pet>& pets, bool army, std::set<std::string>& placed);
  // The command at the current position and the next ones of its name start together.
  void RunBatch();
  void LoadTurn(const RecordCmdList& list);
  void Complete();
  void CompleteAfter(float delay);
  void EndReplay();
  void ApplyTimeScale() const;
  void ShowPlayState();
  void OnNetworkDisconnect(foundation::EventParams params);
  void OnGameGivenUp(foundation::EventParams params);
  bool IsArmySide(std::uint32_t petCamp) const { return petCamp == camp; }
  const engine::Vector3* SlotPosition(std::uint32_t petCamp, std::int32_t slot) const;
  // Faults of the record are written once each per replay.
  void RecordFault(const std::string& text);

  int replay_ = 0;
  int timers_ = 0;  // the timer group of the running replay
  std::set<std::string> faults_;
};

}  // namespace battle
