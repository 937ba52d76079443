#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "server/game/ability_rules.h"
#include "server/game/game_data.h"

namespace pawarena::server::game {

// Who an ability answers to and whom its effect entries reach, the same in the recruit phase
// and in battles. Each phase says how its pets stand; the ids are its own (an army slot, a
// fighter's index).

// How an event's subject stands to an ability's owner.
struct EventSubject {
  bool self = false;      // the owner's own event
  bool friendly = false;  // a pet of the owner's side
  bool hostile = false;   // a pet of the other side
  uint32_t owner_slot = 0;
  uint32_t subject_slot = 0;
};

// Whether `ability` answers an event of `trigger` about that subject. `occupied(slot)` says
// whether a living pet of the owner's side stands in `slot`; only "the friend ahead" asks.
template <typename Occupied>
bool AnswersEvent(const Ability& ability, Trigger trigger, const EventSubject& s, Occupied occupied) {
  if (static_cast<Trigger>(ability.trigger) != trigger) return false;
  switch (static_cast<Trigby>(ability.trigby)) {
    case Trigby::Self:
      return s.self;
    case Trigby::AnyFriend:
      return !s.self && s.friendly;
    case Trigby::AnyEnemy:
      return s.hostile;
    case Trigby::FriendAhead:
      if (s.self || !s.friendly || s.subject_slot >= s.owner_slot) return false;
      for (uint32_t slot = s.subject_slot + 1; slot < s.owner_slot; ++slot) {
        if (occupied(slot)) return false;
      }
      return true;
  }
  return false;
}

// The owner's side as an effect entry sees it.
struct Side {
  int owner = -1;
  uint32_t owner_slot = 0;
  bool owner_alive = true;
  std::vector<std::pair<int, uint32_t>> friends;  // (id, slot) of the other living pets, by slot
  int subject = -1;                               // the event's subject when it is a living friend other than the owner
};

// The pets of the owner's side that an effect entry of `kind` reaches, random picks drawn from
// `rng`. None for the kinds about enemies, damagers, the shop or the player: each phase
// answers those itself.
std::vector<int> FriendTargets(TargetKind kind, const Side& side, std::mt19937_64& rng);

}  // namespace pawarena::server::game
