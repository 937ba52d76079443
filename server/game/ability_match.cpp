/*
 * Works out which pets of the owner's own side an effect entry reaches, from the Side that the
 * caller fills in. The searches for a neighbour stop at the first match, so they depend on friends
 * being sorted by slot. Random picks use up numbers of the caller's generator.
 */
#include "server/game/ability_match.h"

namespace pawarena::server::game {
namespace {

// Draws without putting back, so no pet comes up twice. With fewer friends than asked for, all of
// them are returned: 3 wanted from 2 gives 2.
std::vector<int> Pick(const Side& side, size_t count, std::mt19937_64& rng) {
  std::vector<int> pool;
  for (const auto& [id, slot] : side.friends) pool.push_back(id);
  std::vector<int> out;
  while (!pool.empty() && out.size() < count) {
    const size_t k = rng() % pool.size();
    out.push_back(pool[k]);
    pool.erase(pool.begin() + static_cast<long>(k));
  }
  return out;
}

}  // namespace

std::vector<int> FriendTargets(TargetKind kind, const Side& side, std::mt19937_64& rng) {
  switch (kind) {
    case TargetKind::Self:
      return {side.owner};
    case TargetKind::FriendAhead:
      // Read from the back, the first slot below the owner's is the nearest one ahead.
      for (auto it = side.friends.rbegin(); it != side.friends.rend(); ++it) {
        if (it->second < side.owner_slot) return {it->first};
      }
      return {};
    case TargetKind::FriendBehind:
      for (const auto& [id, slot] : side.friends) {
        if (slot > side.owner_slot) return {id};
      }
      return {};
    case TargetKind::OtherFriends: {
      std::vector<int> out;
      for (const auto& [id, slot] : side.friends) out.push_back(id);
      return out;
    }
    case TargetKind::OneRandomFriend:
      return Pick(side, 1, rng);
    case TargetKind::TwoRandomFriends:
      return Pick(side, 2, rng);
    case TargetKind::ThreeRandomFriends:
      return Pick(side, 3, rng);
    case TargetKind::Subject:
      if (side.subject >= 0) return {side.subject};
      return {};
    case TargetKind::WholeArmy: {
      std::vector<int> out;
      // A fainted owner counts as already placed, which keeps it out of the list.
      bool owner_placed = !side.owner_alive;
      for (const auto& [id, slot] : side.friends) {
        if (!owner_placed && side.owner_slot < slot) {
          out.push_back(side.owner);
          owner_placed = true;
        }
        out.push_back(id);
      }
      if (!owner_placed) out.push_back(side.owner);
      return out;
    }
    default:
      return {};
  }
}

}  // namespace pawarena::server::game
