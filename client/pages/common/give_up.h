#pragma once

namespace common {

// Raised on the event bus when the server has taken the player out of the game after a
// give-up: each page of the game stops and closes what it shows of it (the pending switch to a
// battle, the replay and its timers, the menus, the settlement). No payload.
inline constexpr const char* kGameGivenUp = "GAME_GIVEN_UP";

// The confirmation both in-game menus show; yes sends the give-up request under the wait mask,
// no only closes the confirmation. The lobby's in-round menu owns the answer.
void AskGiveUp();

}  // namespace common
