#pragma once

#include "server/game/outbox.h"
#include "server/game/player_state.h"

namespace pawarena::server::game {

struct CmdArgs;

// The recruit phase's messages, built from one player's state.
void AppendInfo(const PlayerState& p, Outbox& out);
void AppendPets(const PlayerState& p, Outbox& out);
void AppendShop(const PlayerState& p, Outbox& out);
void AppendFreeze(const PlayerState& p, Outbox& out);
// Every state message, in the order a turn start sends them.
void AppendState(const PlayerState& p, Outbox& out);
// A live command of the recruit phase (skill, summon, faint, goods).
void PushCmd(Outbox& out, const char* cmd, const CmdArgs& args);

}  // namespace pawarena::server::game
