// The live commands of the recruit phase on the recruit page: faint, reborn, summon, goods and
// skills, routed to the slot views by guid.
#include "client/net/protocol.h"
#include "client/pages/common/battle_effect.h"
#include "client/pages/recruit/game_battle.h"
#include "client/pages/recruit/game_battle_slot.h"
#include "client/ui/ui_manager.h"
#include "engine/core/log.h"
#include "wire/game_rules.h"

namespace recruit {

// An unknown guid gives null rather than an error, so each handler here that looks one up tests
// the result before touching the slot.
GameBattleSlot* GameBattle::Entity(const std::string& guid) const {
  auto it = entityList.find(guid);
  return it == entityList.end() ? nullptr : it->second;
}

// The wait check runs for a message of whatever type; only a RecordCmd goes on to a handler.
void GameBattle::OnChessCmd(int, const net::MessagePtr& message) {
  CloseWaitIfAnswered();
  if (const auto* command = dynamic_cast<const RecordCmd*>(message.get())) RunCommand(*command);
}

void GameBattle::RunCommand(const RecordCmd& command) {
  // The handler key is the command name with a prefix: "faint" looks up "cmd_faint". An unknown
  // name ends here, before anything is parsed or logged.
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
  // The record lives only for this call, so a handler must not keep a reference to it.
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
    // Refresh comes first so that Reborn runs on a view that already holds the new record and is
    // active at its home position.
    slot->Refresh(&*cmd.args.pet);
    slot->Reborn();
  }
}

// The server summons into an empty slot and sends the army only after the command: the
// summoned pet is shown at once, so that its animation and later commands are seen.
void GameBattle::OnCmdSummon(common::RecordCmdStruct& cmd) {
  if (!cmd.args.pet) return;
  const auto slot = cmd.args.pet->slot();
  // At is dereferenced below without a test, so 0 and anything past the row must stop here.
  if (slot < 1 || slot > static_cast<std::uint32_t>(army.traits.slots)) {
    engine::Log::Warning("GameBattle : pet.slot {} is not a slot number, skipped", slot);
    return;
  }
  auto& view = *army.At(static_cast<int>(slot));
  if (!view.pet) {
    view.Refresh(&*cmd.args.pet);
    // Without this entry a command for the new guid would find no slot until the army arrives.
    entityList[cmd.args.pet->guid()] = &view;
  }
  view.Summon(nullptr, &cmd.args, nullptr);
}

void GameBattle::OnCmdGoods(common::RecordCmdStruct& cmd) {
  for (const auto& target : cmd.args.targets) {
    // This one target stands for the filled slots of the shop row; the food row is left out.
    if (target == wire::kWholeShop) {
      for (int k = 1; k <= shop.traits.slots; ++k) {
        if (shop.Holds(k)) shop.At(k)->OnEffectExp();
      }
    } else if (auto* slot = Entity(target)) {
      slot->OnEffectExp();
    }
  }
}

void GameBattle::OnCmdSkill(common::RecordCmdStruct& cmd) {
  // Handler e is paired with effs[e], so the handlers must keep the order of effs and not
  // outnumber them.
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
