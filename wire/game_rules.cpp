/*
 * Maps a round to its defeat cost and shop tier by fixed thresholds; openings are derived from the
 * tiers, not listed separately.
 */
#include "wire/game_rules.h"

namespace wire {

std::uint32_t DefeatCost(std::uint32_t round) { return round <= 2 ? 1 : round <= 4 ? 2 : 3; }

std::int32_t TierForRound(std::uint32_t round) {
  if (round >= 11) return 6;
  if (round >= 9) return 5;
  if (round >= 7) return 4;
  if (round >= 5) return 3;
  if (round >= 3) return 2;
  return 1;
}

std::int32_t TierOpenedBy(std::uint32_t round) {
  // Also keeps round - 1 from wrapping at round 0.
  if (round < 2) return 0;
  const auto tier = TierForRound(round);
  return tier > TierForRound(round - 1) ? tier : 0;
}

}  // namespace wire
